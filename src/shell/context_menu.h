// The shell's own context menu for items of a folder.
#pragma once

#include <windows.h>
#include <shlobj.h>

// Shows the menu of the items (relative to folder) at a screen point and
// runs the chosen command. 1 when the menu was shown (and the command, if
// any, succeeded), else 0.
int shell_context_menu(HWND owner, IShellFolder* folder, LPCITEMIDLIST* items, int count, POINT screen);
// Runs verb ("properties", ...) of the items' shell menu without showing
// it: one command for the whole set. 1 when the shell carried it out.
int shell_context_menu_verb(HWND owner, IShellFolder* folder, LPCITEMIDLIST* items, int count, const char* verb);
// While that menu is tracked, hands the owner's menu messages
// (WM_INITMENUPOPUP, WM_DRAWITEM, WM_MEASUREITEM) to it; -1 otherwise.
LRESULT context_menu_forward(UINT message, WPARAM wparam, LPARAM lparam);
