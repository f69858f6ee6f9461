// Two ways for the user to name a folder to show: typing it into a one-line
// box (dialog 101) and picking it from the shell's folder tree.
#pragma once

#include <windows.h>
#include <shlobj.h>

// Dialog 101: the typed text (at most 259 characters, in a process-wide
// buffer valid until the next call), or null when cancelled.
WCHAR* folder_path_dialog(HWND owner);

// The shell's browse-for-folder dialog over the whole namespace, with
// preselect (may be null) selected: the chosen folder's absolute list (the
// caller frees it with the shell allocator), or null when cancelled or when
// the shell allocator is unavailable.
LPITEMIDLIST browse_for_folder(HWND owner, LPCITEMIDLIST preselect, UINT flags);

// The browse dialog's callback: its caption and the preselection; data is
// the list to preselect. Always 0.
int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM data);
