// Numbers of the program's resources. Plain macros, since the resource
// compiler reads this file too. String-table entries whose number is a
// command id (toolbar tooltips, menu texts) are named by that command.
#pragma once

#include "shell/shell_resources.h"
#include "view/view_resources.h"

#define IDI_KORVANE 103
#define IDD_ABOUT 109
#define IDR_ACCELERATORS 108

#define IDS_PICTURE_FAILED 40041
#define IDS_PAGE_DISPLAY 40042
#define IDS_PAGE_SUSIE 40043
#define IDS_SETTINGS_CAPTION 40044
#define IDS_ERROR 40045
#define IDS_SUSIE_DIR_FAILED 40046
#define IDS_CHOOSE_FOLDER_PROMPT 40058
#define IDS_CHOOSE_FOLDER_CAPTION 40059

// The toolbar, the folder choice and the settings sheet.
#define IDD_FOLDER_PATH 101
#define IDB_TOOLBAR 104
#define IDR_SORT_MENU 106
#define IDD_PAGE_DISPLAY 107
#define IDR_ICON_SIZE_MENU 112
#define IDD_PAGE_SUSIE 114
#define IDC_FOLDER_PATH 1000
#define IDC_FILENAME_COLOR 1001
#define IDC_SIZE_COLOR 1002
#define IDC_PICT_COLOR 1003
#define IDC_FOCUS_COLOR 1004
#define IDC_FONT 1005
#define IDC_WINDOW_RESTORE 1006
#define IDC_SAVE_FOLDER_POS 1007
#define IDC_CHECK_FOLDER 1008
#define IDC_SUSIE_USE 1009
#define IDC_SUSIE_BROWSE 1010
#define IDC_SUSIE_FROM_REGISTRY 1001
#define IDC_SUSIE_DIR 1002
