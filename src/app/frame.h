// The frame's process-wide values: the windows of the main window, the
// instance handle, the one ViewState, and the status line. GUI thread only.
#pragma once

#include <windows.h>

#include "view/view_state.h"

struct FrameValues {
    HINSTANCE instance;   // from the main window's CREATESTRUCT
    HWND mainWindow;
    HWND viewWindow;
    HWND topBar;          // the rebar, or the toolbar itself without one; null while there is none
    HWND toolbar;
    HWND statusBar;
    HWND pictureWindow;   // may have been destroyed since: check with IsWindow
};

extern FrameValues frame;

// The file view's state: its start-folder fields are loaded before any
// window exists and saved when the main window goes.
extern ViewState viewState;

// Sets text as the window text of window, or of the status bar when window
// is null; nothing when neither exists.
void SetStatusText(HWND window, const WCHAR* text);
