// The shown folder gone from disk (deleted, renamed, its drive removed) is
// not shown on: the view opens its nearest existing ancestor, else the
// desktop. A rename of the shown folder is a change in its parent, which no
// watch of the folder itself reports, so while the watcher is on the view
// also looks once a second.
#pragma once

#include <windows.h>

#include "view/view_state.h"

// 1 when the shown folder has a file-system path that no longer names a
// folder.
int ShownFolderGone(const ViewState* state);
// Opens the nearest existing folder above the shown folder's path, else the
// desktop.
void OpenNearestExistingFolder(HWND view);
// TIMER_FOLDERCHECK: with CheckFolder on, a shown folder that is gone is
// left for its nearest ancestor; the timer is set again.
void CheckShownFolder(HWND view);
// Starts (or restarts) that timer.
void ArmShownFolderCheck(HWND view);
