// Display names, parsing and file information through the shell namespace.
// Text is ANSI in the system code page; names fill MAX_PATH-byte buffers and
// a name that would not fit is refused, never cut.
#pragma once

#include <windows.h>
#include <shlobj.h>

// The name folder gives item (relative to it) for flags (SHGDN_NORMAL,
// SHGDN_FORPARSING, ...) in name; 1, or 0 with an empty name.
int display_name_of(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, char* name);
// A new list (absolute when folder is the desktop) for name, or null.
LPITEMIDLIST parse_display_name(IShellFolder* folder, const char* name);
// SHGetFileInfoA on the join of folder (may be null) and item, with
// SHGFI_PIDL added to flags. 0 when the join or the call fails.
int shell_file_info(SHFILEINFOA* info, LPCITEMIDLIST folder, LPCITEMIDLIST item, UINT flags);
// The iIcon shell_file_info gives, or -1.
int shell_icon_index(LPCITEMIDLIST folder, LPCITEMIDLIST item, UINT flags);
