// The picture window: one picture at its natural size, one screen pixel per
// picture pixel, scrolled by pixels when it is larger than the window. At
// most one exists; its handle is the frame's pictureWindow.
#pragma once

#include <windows.h>

inline constexpr char kPictureWindowClass[] = "pictwindow";

// Creates the picture window at the view's top-left corner when there is no
// live one (an existing one keeps its place), then loads path into it.
void ShowPictureWindow(HWND view, const WCHAR* path);

// Replaces the window's picture with the one at the exact path: on success the window
// is resized so that its client area is one pixel wider and taller than the
// picture; on failure it keeps its size and shows the failure text. The
// title becomes the path, as it is, and both scroll positions return to 0.
void LoadPictureIntoWindow(HWND window, const WCHAR* path);

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
