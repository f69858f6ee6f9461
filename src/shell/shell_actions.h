// The shell's own actions on an item: its property sheet and its default
// action. Neither reports whether the shell carried it out.
#pragma once

#include <windows.h>
#include <shlobj.h>

// The item's property sheet; for the desktop itself (an empty join) the
// display control panel. 0 only when the join cannot be made.
int shell_properties(HWND owner, LPCITEMIDLIST folder, LPCITEMIDLIST item);
// The item's default action (open a document, run a program, ...).
int shell_open(HWND owner, LPCITEMIDLIST folder, LPCITEMIDLIST item);
// Opens file with its default handler, the executable's folder as the
// working directory (the help file).
void shell_run_beside_exe(HWND owner, const char* file);
// When set, receives what shell_run_beside_exe would hand the shell, which
// is then not called: tests watch F1 without a browser opening.
extern void (*shell_run_beside_exe_hook)(const char* file, const char* directory);
