// The small shell icons of special folders, drawn where the program needs
// the system's current picture of a folder (the toolbar's desktop and My
// Computer buttons).
#pragma once

#include <windows.h>
#include <shlobj.h>

// A new icon of list's small shell icon (the caller destroys it), or null
// for a null list or when the shell has none.
HICON pidl_small_icon(LPCITEMIDLIST list);

// Draws the small shell icon of special folder csidl at (x, y) of dc, side
// pixels square (0: its own size); nothing when the folder or its icon
// cannot be had.
void draw_special_folder_icon(HDC dc, int x, int y, int side, int csidl);
