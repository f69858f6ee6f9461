// The file view's commands: every key of the accelerator table, toolbar
// button and drop-down menu item ends here.
#pragma once

#include <windows.h>

// Carries out command id; an unknown id does nothing.
void OnCommand(HWND view, int id);

// Chooses the view's sort key from key (0 keeps it, the key in use again
// reverses the order, any other becomes the key, ascending) and sorts the
// items with it. Nothing when the view has no state, listing or items.
void listing_sort(HWND view, int key);

// Grows or shrinks the box by delta on both sides, within the client area
// and down to the system icon size; a refused step changes nothing.
void StepIconSize(HWND view, int delta);
// Sets the box to width x height and lays out and repaints everything.
void SetIconSize(HWND view, int width, int height);

// By how much the fit-to-height toggle grew the box; 0 while it is off.
extern int fitDelta;
