// The strip at the top of the main window: a rebar with one band holding a
// flat toolbar of small buttons with tooltips, whose layout the user can
// change with the common controls' own customisation and which is kept as a
// layout string in the settings. GUI thread only.
#pragma once

#include <windows.h>

inline constexpr int kToolbarId = 101;
inline constexpr int kRebarId = 102;

// Creates the rebar on the main window; null when it cannot be made.
HWND CreateMainRebar(HWND mainWindow);
// Creates the toolbar on parent (the rebar, or the main window without
// one) with its images and no buttons.
HWND CreateMainToolbar(HWND parent);
// After a move to a display of another scale: when the images' size
// changes with it, a new toolbar in the old one's place with the same
// buttons (the old one destroyed). The toolbar to use from now on; null
// when none could be made.
HWND RemakeMainToolbar(HWND toolbar);
// Adds the toolbar as the rebar's band.
void InsertToolbarBand(HWND rebar, HWND toolbar);
// Replaces the toolbar's buttons by those layout lists; an empty or null
// layout changes nothing. The layout is kept for the customise dialog's
// reset.
void ApplyToolbarLayout(HWND toolbar, const char* layout);
// The layout string of the toolbar's current buttons, also kept for the
// reset; valid until the next call.
const char* ReadToolbarLayout(HWND toolbar);
// WM_NOTIFY of the main window: the toolbar's and its tooltips'
// notifications. Returns what the main window returns.
LRESULT HandleToolbarNotify(HWND toolbar, NMHDR* header);
