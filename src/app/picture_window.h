// The picture window: one picture, fitted whole into the window when it is
// larger, at 1:1 when it is smaller, zoomed and panned on request; it steps
// through the view's pictures, asking the view which comes next, and shows
// a prepared neighbour at once. At most one exists; its handle is the
// frame's pictureWindow. It never decodes on its own thread.
#pragma once

#include <windows.h>

inline constexpr char kPictureWindowClass[] = "pictwindow";

// Messages of the picture window's own.
enum PictureWindowMessage : UINT {
    // The decoding thread finished a picture.
    UM_PICTUREDECODED = WM_APP + 400,
};

// Creates the picture window at the view's top-left corner when there is no
// live one (an existing one keeps its place), then shows the picture at the
// exact path in it.
void ShowPictureWindow(HWND view, const WCHAR* path);

// Shows the picture at the exact path: the title says its name, its place
// among the view's pictures, its size and the zoom; the window is sized to
// the picture as shown (within the work area) unless the user made it full
// screen or maximised. A picture that cannot be read shows the failure text.
void LoadPictureIntoWindow(HWND window, const WCHAR* path);

// The own size (upright) of the picture the window draws: 0 while it draws
// none (its decode has not arrived, or the file could not be read).
int PictureWindowPictureSize(HWND window, int* width, int* height);

// 1 while the window shows the thumbnail of the picture its title names,
// scaled up, because that picture's decode has not arrived yet.
int PictureWindowShowsThumbnail(HWND window);

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
