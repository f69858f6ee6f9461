// Mouse and typed keys in the file view.
#pragma once

#include <windows.h>

#include "view/grid_layout.h"

struct FolderItem;


// The item under a client point, or null.
FolderItem* item_at_point(HWND view, int x, int y);

void OnButtonDown(HWND view, int x, int y);
void OnButtonUp(HWND view);
void OnLeftDoubleClick(HWND view, int x, int y);
void OnRightButtonUp(HWND view, int x, int y);
void OnMouseMove(HWND view, int x, int y);
// WM_CHAR: type-to-find. typedAt is when the key was typed (the message's
// own time, in milliseconds): the pause between words is measured between
// keys as the user typed them, not as they were handled.
void OnTypedChar(HWND view, char c, long typedAt);
// UM_DRAGHOVER: auto-scroll near the edges and the drop highlight.
void OnDragHover(HWND view, int x, int y);
