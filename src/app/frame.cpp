#include "app/frame.h"

FrameValues frame{};
ViewState viewState{};

void SetStatusText(HWND window, const char* text) {
    if (!window) window = frame.statusBar;
    if (window) SetWindowTextA(window, text);
}
