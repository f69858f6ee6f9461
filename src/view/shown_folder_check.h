// The shown folder gone from disk (deleted, renamed, its drive removed) is
// not shown on: the view opens its nearest existing ancestor, else the
// desktop. A rename of the shown folder is a change in its parent, which no
// watch of the folder itself reports, so while the watcher is on the view
// also looks once a second.
#pragma once

#include <windows.h>

#include "view/view_state.h"

// TIMER_FOLDERCHECK: with CheckFolder on, a shown folder that is gone is
// left for its nearest ancestor; the timer is set again.
void CheckShownFolder(HWND view);
// Starts (or restarts) that timer.
void ArmShownFolderCheck(HWND view);
