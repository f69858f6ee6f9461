/*
 * Defines the zero-initialized frame values and view state, plus SetStatusText.
 */
#include "app/frame.h"

FrameValues frame{};
ViewState viewState{};

void SetStatusText(HWND window, const WCHAR* text) {
    if (!window) window = frame.statusBar;
    if (window) SetWindowTextW(window, text);
}
