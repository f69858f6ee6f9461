// Sorting the view's items with its sort key.
#pragma once

#include <windows.h>

// Key 0 re-sorts with the present key; the key in use again reverses the
// order; any other key becomes the key, ascending. Nothing without state.
void view_sort(HWND view, int key);
