// The folder watcher's interface as the view uses it. Until the watcher
// exists these do nothing; changes on disk show after a refresh (F5).
#pragma once

#include <windows.h>

// Watches folderPath for created, deleted and renamed entries unless a
// watcher runs.
void watch_start(HWND view, const char* folderPath);
void watch_stop();
