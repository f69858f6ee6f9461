// The file view: the child window that shows one folder as a grid of cells.
// Its state is a ViewState whose pointer sits in the window's user data;
// every handler that finds none does nothing.
#pragma once

#include "view/view_state.h"

// Registers the "view" class and creates the view, sized 0 until the
// parent's WM_SIZE places it.
HWND CreateFileView(HWND parent, HINSTANCE instance, const char* className);

// Detaches any state, then (for a non-null state) gives it a new empty
// listing, stores it and opens the start folder from its start fields.
void AttachViewState(HWND view, ViewState* state);

// Stops the worker, frees the listing, revokes the drop target and stops
// the watcher; the state keeps its start-folder fields.
void DetachViewState(HWND view);


