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
