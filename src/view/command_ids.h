// Command identifiers: every key of the accelerator table, toolbar button and
// drop-down menu item arrives at the file view as one of these. Plain macros,
// since the resource compiler reads this file too.
#pragma once

#define IDM_GO_DESKTOP 40001
#define IDM_SORT_TYPE 40002
#define IDM_SORT_SIZE 40003
#define IDM_SORT_NAME 40004
#define IDM_GO_UP 40005
#define IDM_GO_MYCOMPUTER 40007
#define IDM_ICON_LARGER 40008
#define IDM_ICON_SMALLER 40009
#define IDM_SORT_BUTTON 40010
#define IDM_GO_PERSONAL 40012
#define IDM_CHOOSE_FOLDER 40013
#define IDM_SETTINGS 40014
#define IDM_OPEN 40015
#define IDM_MOVE_HOME 40016
#define IDM_MOVE_END 40017
#define IDM_MOVE_UP 40018
#define IDM_MOVE_DOWN 40019
#define IDM_MOVE_RIGHT 40020
#define IDM_MOVE_LEFT 40021
#define IDM_PAGE_UP 40022
#define IDM_PAGE_DOWN 40023
#define IDM_TYPE_FOLDER 40024
#define IDM_REFRESH 40026
#define IDM_ABOUT 40027
#define IDM_FIT_TOGGLE 40028
#define IDM_RENAME 40029
#define IDM_ICON_32 40030
#define IDM_ICON_64 40031
#define IDM_ICON_128 40032
#define IDM_ICON_256 40033
#define IDM_DELETE_NOW 40034
#define IDM_DELETE 40035
#define IDM_HELP 40036
#define IDM_COPY 40037
#define IDM_PASTE 40038
#define IDM_CUT 40039
#define IDM_PROPERTIES 40040
#define IDM_VIEW_PICTURE 40041
// The selection: Ctrl+A, Ctrl+Space, Shift with the movement keys (the range
// from the anchor) and Ctrl with the arrows (the focus alone).
#define IDM_SELECT_ALL 40061
#define IDM_TOGGLE_SELECTION 40062
#define IDM_EXTEND_HOME 40063
#define IDM_EXTEND_END 40064
#define IDM_EXTEND_UP 40065
#define IDM_EXTEND_DOWN 40066
#define IDM_EXTEND_RIGHT 40067
#define IDM_EXTEND_LEFT 40068
#define IDM_EXTEND_PAGE_UP 40069
#define IDM_EXTEND_PAGE_DOWN 40070
#define IDM_FOCUS_UP 40071
#define IDM_FOCUS_DOWN 40072
#define IDM_FOCUS_RIGHT 40073
#define IDM_FOCUS_LEFT 40074
