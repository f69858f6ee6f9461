// Mouse and typed keys in the file view.
#pragma once

#include <windows.h>

#include "view/grid_layout.h"

struct FolderItem;


// The item under a client point, or null.
FolderItem* item_at_point(HWND view, int x, int y);

// A press of either button, with the MK_ keys of its message: on an item
// it selects by Ctrl and Shift; on empty space a left press may become a
// rubber band.
void OnButtonDown(HWND view, int x, int y, WPARAM keys, int rightButton);
void OnButtonUp(HWND view);
// WM_CAPTURECHANGED: a rubber band ends where it is.
void OnCaptureLost(HWND view);
void OnLeftDoubleClick(HWND view, int x, int y);
void OnRightButtonUp(HWND view, int x, int y);
void OnMouseMove(HWND view, int x, int y, WPARAM keys);
// WM_CHAR: type-to-find. typedAt is when the key was typed (the message's
// own time, in milliseconds): the pause between words is measured between
// keys as the user typed them, not as they were handled.
void OnTypedChar(HWND view, char c, long typedAt);
// UM_DRAGHOVER: auto-scroll near the edges and the drop highlight.
void OnDragHover(HWND view, int x, int y);
