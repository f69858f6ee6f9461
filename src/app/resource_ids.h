// Numbers of the program's resources. Plain macros, since the resource
// compiler reads this file too. String-table entries whose number is a
// command id (toolbar tooltips, menu texts) are named by that command.
#pragma once

#include "settings/settings_resources.h"
#include "shell/shell_resources.h"
#include "view/view_resources.h"

#define IDI_KORVANE 103
#define IDD_ABOUT 109
#define IDR_ACCELERATORS 108

#define IDS_PICTURE_FAILED 40041

// The toolbar's own bitmap and its drop-down menus.
#define IDB_TOOLBAR 104
#define IDR_SORT_MENU 106
#define IDR_ICON_SIZE_MENU 112
