// Numbers of the program's resources that the shell operations load: the
// name dialogs and their texts. Plain macros, since the resource compiler
// reads this file too (through app/resource_ids.h).
#pragma once

#define IDI_OK 111
#define IDD_RENAME 110
#define IDD_NEW_FOLDER 113
#define IDC_RENAME_NAME 1002
#define IDC_NEW_FOLDER_NAME 1008
#define IDS_NEW_FOLDER_NAME 40057
#define IDS_SHORTCUT_SUFFIX 40060
// The folder choice: dialog 101 and the browse dialog's texts.
#define IDD_FOLDER_PATH 101
#define IDC_FOLDER_PATH 1000
#define IDS_CHOOSE_FOLDER_PROMPT 40058
#define IDS_CHOOSE_FOLDER_CAPTION 40059
