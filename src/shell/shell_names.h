// Display names, parsing and file information through the shell namespace.
// Names come in UTF-16, as the shell keeps them; the code page form is for
// showing only. A name that would not fit its buffer is refused, never cut.
#pragma once

#include <windows.h>
#include <shlobj.h>

// The name folder gives item (relative to it) for flags (SHGDN_NORMAL,
// SHGDN_FORPARSING, ...) in name (units with the terminator); 1, or 0 with
// an empty name.
int display_name_wide(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, WCHAR* name, int units);
// The same name for showing in the code page (MAX_PATH bytes): '?' for what
// it cannot hold.
int display_name_of(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, char* name);
// The item's exact file-system path (UTF-16, from the shell's parsing name,
// whatever its length), from the shell's task allocator; null when the item
// has no such path (a virtual item, a name that is no path).
WCHAR* item_path_of(IShellFolder* folder, LPCITEMIDLIST item);
// The exact file-system path of an absolute list into path (units with the
// terminator); 0, with path empty, when it has none or it would not fit.
int folder_path_of(LPCITEMIDLIST absolute, WCHAR* path, int units);
// A new list (absolute when folder is the desktop) for name, or null.
LPITEMIDLIST parse_display_name(IShellFolder* folder, const WCHAR* name);
// SHGetFileInfoA on the join of folder (may be null) and item, with
// SHGFI_PIDL added to flags. 0 when the join or the call fails.
int shell_file_info(SHFILEINFOA* info, LPCITEMIDLIST folder, LPCITEMIDLIST item, UINT flags);
// The iIcon shell_file_info gives, or -1.
int shell_icon_index(LPCITEMIDLIST folder, LPCITEMIDLIST item, UINT flags);
