// Numbers of the string-table texts the file view loads: the delete
// questions and the popup menus. Plain macros, since the resource compiler
// reads this file too (through app/resource_ids.h).
#pragma once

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
