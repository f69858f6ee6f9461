// Numbers of the program's resources that the settings sheet loads: its two
// pages, their controls and texts. Plain macros, since the resource compiler
// reads this file too (through app/resource_ids.h).
#pragma once

#define IDD_PAGE_DISPLAY 107
#define IDD_PAGE_SUSIE 114
// Page "表示".
#define IDC_FILENAME_COLOR 1001
#define IDC_SIZE_COLOR 1002
#define IDC_PICT_COLOR 1003
#define IDC_FOCUS_COLOR 1004
#define IDC_FONT 1005
#define IDC_WINDOW_RESTORE 1006
#define IDC_SAVE_FOLDER_POS 1007
#define IDC_CHECK_FOLDER 1008
// Page "SUSIE".
#define IDC_SUSIE_FROM_REGISTRY 1001
#define IDC_SUSIE_DIR 1002
#define IDC_SUSIE_USE 1009
#define IDC_SUSIE_BROWSE 1010

#define IDS_PAGE_DISPLAY 40042
#define IDS_PAGE_SUSIE 40043
#define IDS_SETTINGS_CAPTION 40044
#define IDS_SUSIE_DIR_FAILED 40046
