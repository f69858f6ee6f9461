// Numbers of the string-table texts the file view loads: the delete
// questions, the popup menus and what the view says when an operation
// fails. Plain macros, since the resource compiler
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
// Asked after a recycle's OK when the bin cannot take the item.
#define IDS_CONFIRM_DESTROY 40110
#define IDS_PATH_TOO_LONG 40111
#define IDS_DELETE_FAILED 40112
#define IDS_COPY_FAILED 40113
#define IDS_MOVE_FAILED 40114
#define IDS_SHORTCUT_FAILED 40115
#define IDS_OPEN_WITH_FAILED 40116
#define IDS_CLIPBOARD_FAILED 40117
// A folder that cannot be listed; the shown one stays.
#define IDS_LIST_FAILED 40118
// The questions and refusals for a selection of several items.
#define IDS_CONFIRM_RECYCLE_MANY 40130
#define IDS_CONFIRM_DELETE_MANY 40131
#define IDS_CONFIRM_DESTROY_MANY 40132
#define IDS_CONFIRM_OPEN_MANY 40133
#define IDS_OPEN_TOO_MANY 40134
#define IDS_CONFIRM_OPEN_CAPTION 40135
