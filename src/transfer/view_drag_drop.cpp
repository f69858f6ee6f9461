/*
 * Registration reports success without registering; StartViewDrag only counts calls.
 */
#include "transfer/view_drag_drop.h"

int view_drag_starts = 0;

int RegisterViewDropTarget(HWND) { return 1; }

void RevokeViewDropTarget(HWND) {}

void StartViewDrag(HWND) { ++view_drag_starts; }
