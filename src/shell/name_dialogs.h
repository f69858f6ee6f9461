// The two small name dialogs: a new folder (dialog 113) and renaming a file
// (dialog 110), each placed at a screen point, with a flat icon OK button.
// Esc or the close box cancel. Paths stay within MAX_PATH - 1 characters.
#pragma once

#include <windows.h>

// The first free default name in folder (with its trailing backslash):
// 新しいﾌｫﾙﾀﾞ, then 新しいﾌｫﾙﾀﾞ(2), (3), ... into name (MAX_PATH bytes).
// 0 when no such path fits.
int new_folder_default_name(const char* folder, char* name);
// Asks for a name with the default proposed and creates the folder; the
// result of CreateDirectoryA, 0 when cancelled or the path would not fit.
int new_folder_dialog(HWND owner, const char* folder_path, int x, int y);

// The paths a rename of the file named file_name on disk, shown as
// display_name, to typed_name means: when the shell hid the extension (the
// display name is the file name without it), the new name keeps it, as the
// user only saw and edited the rest. 0 when a path would not fit.
int rename_paths(const char* folder_path, const char* display_name, const char* file_name, const char* typed_name,
                 char* old_path, char* new_path);
// Asks for the new name, showing the display name, and renames the file;
// the result of MoveFileA, 0 when cancelled or refused.
int rename_dialog(HWND owner, const char* folder_path, const char* display_name, const char* file_name, int x,
                  int y);
