// The folder watcher: one thread at a time waits for entries created,
// deleted or renamed in the shown folder and tells the view with a message.
// Until it exists these do nothing; changes on disk show after a refresh.
#pragma once

#include <windows.h>

// Watches folder_path and sends message (both parameters 0) to window on
// every change, unless a watcher runs already.
void watch_start(HWND window, const char* folder_path, UINT message);
void watch_stop();
