// Sorting the view's items with the view's sort key.
#pragma once

#include <windows.h>

// Key 0 re-sorts with the present key; the key in use again reverses the
// order; any other key becomes the key, ascending. Nothing when the view
// has no state, listing or items.
void listing_sort(HWND view, int key);
