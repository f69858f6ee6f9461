// The dots per inch of the display a window is on, asked of whichever
// interface the running system has.
#pragma once

#include <windows.h>

// The window's own where the system tells it (Windows 10 1607 on), else its
// monitor's (8.1), else the system's; 96 when nothing answers.
int window_dpi(HWND window);
