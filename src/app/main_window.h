// The main window: it builds its children in a fixed order, lays them out,
// forwards commands and characters to the file view, and at its end saves
// the settings and tears down what it built.
#pragma once

#include <windows.h>

inline constexpr char kMainWindowClass[] = "Korvane";

// Registers the "Korvane" class: 1, also when it is registered already.
int RegisterMainWindowClass(HINSTANCE instance);

// Creates the main window, hidden, at the placement's normal rectangle
// (right and bottom are edges; CW_USEDEFAULT lets the system choose).
HWND CreateMainWindow(HINSTANCE instance, const WINDOWPLACEMENT& placement);

// Applies a placement loaded from the settings; a first-run placement,
// whose rectangle is the system's choice, is left to the system. A show
// command that would hide the window or that is no show command at all
// (only a hand-edited file has one) becomes SW_SHOWNORMAL first.
void ApplyWindowPlacement(HWND window, WINDOWPLACEMENT* placement);

// One message as the loop handles it: a message for the main window or one
// of its children goes through the accelerator table first; one for another
// window (the picture window) goes to that window as it is.
void DispatchThreadMessage(HWND mainWindow, HACCEL accelerators, MSG* message);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
