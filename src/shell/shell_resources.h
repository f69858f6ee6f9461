// Numbers of the program's resources that the shell operations load: the
// name dialogs, their texts and the messages that say why a name or an
// operation failed. Plain macros, since the resource compiler
// reads this file too (through app/resource_ids.h).
#pragma once

#define IDI_OK 111
#define IDD_RENAME 110
#define IDD_NEW_FOLDER 113
#define IDC_RENAME_NAME 1002
#define IDC_NEW_FOLDER_NAME 1008
#define IDS_NEW_FOLDER_NAME 40057
#define IDS_SHORTCUT_SUFFIX 40060
// The caption of every error message.
#define IDS_ERROR 40045
// Why a typed name is refused, and what a name dialog could not do.
#define IDS_NAME_EMPTY 40101
#define IDS_NAME_BAD_CHARACTER 40102
#define IDS_NAME_RESERVED 40103
#define IDS_NAME_TRAILING_DOT_OR_SPACE 40104
#define IDS_RENAME_FAILED 40105
#define IDS_NEW_FOLDER_FAILED 40106
// The folder choice: dialog 101 and the browse dialog's texts.
#define IDD_FOLDER_PATH 101
#define IDC_FOLDER_PATH 1000
#define IDS_CHOOSE_FOLDER_PROMPT 40058
#define IDS_CHOOSE_FOLDER_CAPTION 40059
