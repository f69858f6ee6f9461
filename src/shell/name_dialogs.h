// The two small name dialogs: a new folder (dialog 113) and renaming a file
// (dialog 110), each placed at a screen point, with a flat icon OK button.
// Esc or the close box cancel. OK takes only a name that is a name (see
// file_name_rules.h) and carries it out at once: a refused name or a
// failure is said in a message and the dialog stays with the typed text, so
// the user can mend it. Names and paths are exact UTF-16; paths of any
// length are reached through their \\?\ form.
#pragma once

#include <windows.h>

#include <cstddef>

// The first free default name in folder (with its trailing backslash):
// 新しいﾌｫﾙﾀﾞ, then 新しいﾌｫﾙﾀﾞ(2), (3), ... into name (MAX_PATH units).
// 0 when there is none.
int new_folder_default_name(const WCHAR* folder, WCHAR* name);
// Asks for a name with the default proposed and creates the folder. 1 when
// created, 0 when cancelled or nothing could be proposed.
int new_folder_dialog(HWND owner, const WCHAR* folder_path, int x, int y);

// The paths a rename of the file named file_name on disk in folder_path,
// shown as display_name, to typed_name means, into old_path and new_path
// (units each, terminator included): when the shell hid the extension (the
// display name is the file name without it), the new name keeps it, as the
// user only saw and edited the rest. 0 when a name reaches MAX_PATH units or
// a path would not fit.
int rename_paths(const WCHAR* folder_path, const WCHAR* display_name, const WCHAR* file_name,
                 const WCHAR* typed_name, WCHAR* old_path, WCHAR* new_path, std::size_t units);
// Asks for the new name of the file at item_path, showing its display name,
// and renames it. 1 when renamed, 0 when cancelled or refused. Both texts
// are copied before the dialog runs: what they point to may be gone by the
// time it ends.
int rename_dialog(HWND owner, const WCHAR* item_path, const WCHAR* display_name, int x, int y);
