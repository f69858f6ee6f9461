// Drag and drop with the file view. Until the OLE objects exist the view is
// not registered as a drop target and a drag that would start out of the
// view is only counted.
#pragma once

#include <windows.h>

int RegisterViewDropTarget(HWND view);
void RevokeViewDropTarget(HWND view);
// Starts dragging the current item; runs until the drop.
void StartViewDrag(HWND view);

// Drags that would have started; the tests of the drag threshold read it.
extern int view_drag_starts;
