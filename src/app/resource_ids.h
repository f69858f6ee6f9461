// Numbers of the program's resources. Plain macros, since the resource
// compiler reads this file too. String-table entries whose number is a
// command id (toolbar tooltips, menu texts) are named by that command.
#pragma once

#define IDI_KORVANE 103
#define IDR_ACCELERATORS 108
#define IDI_OK 111

#define IDS_PICTURE_FAILED 40041
#define IDS_PAGE_DISPLAY 40042
#define IDS_PAGE_SUSIE 40043
#define IDS_SETTINGS_CAPTION 40044
#define IDS_ERROR 40045
#define IDS_SUSIE_DIR_FAILED 40046
#define IDS_CONFIRM_RECYCLE 40047
#define IDS_CONFIRM_DELETE 40048
#define IDS_NEW_FOLDER 40049
#define IDS_PROPERTIES 40050
#define IDS_MOVE_HERE 40051
#define IDS_COPY_HERE 40052
#define IDS_CANCEL 40053
#define IDS_CONFIRM_DELETE_CAPTION 40054
#define IDS_SHORTCUT_HERE 40055
#define IDS_OPEN_WITH 40056
#define IDS_NEW_FOLDER_NAME 40057
#define IDS_CHOOSE_FOLDER_PROMPT 40058
#define IDS_CHOOSE_FOLDER_CAPTION 40059
#define IDS_SHORTCUT_SUFFIX 40060
