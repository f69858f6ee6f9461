// Drag and drop with the view, as the view uses it. Until drag and drop
// exists the drop target is not registered and a drag that would start out
// of the view is only counted.
#pragma once

#include <windows.h>

int RegisterViewDropTarget(HWND view);
void RevokeViewDropTarget(HWND view);
// Starts dragging the current item; runs until the drop.
void StartViewDrag(HWND view);

// Drags that would have started; the tests of the drag threshold read it.
extern int view_drag_starts;
