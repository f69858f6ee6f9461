// The folder watcher: one thread at a time waits for entries created,
// deleted, renamed or changed in size directly in the shown folder and
// tells a window with a message it sends, so the window's refresh runs
// while the watcher waits.
#pragma once

#include <windows.h>

struct WatchRun;

// One window's watch: its thread and the run that thread owns; {} is none.
struct FolderWatch {
    HANDLE thread;
    WatchRun* run;
};

// Watches folder_path and sends message (both parameters 0) to window after
// every change, at most once per refresh and half a second. Nothing while
// the watch runs already (even for another path), and for a path that
// cannot be watched (empty: outside the file system).
void watch_start(FolderWatch* watch, HWND window, const WCHAR* folder_path, UINT message);
// Ends the watch. It does not wait: a watcher inside its send ends as soon
// as the window has handled that last message.
void watch_stop(FolderWatch* watch);
// Watcher threads that have not ended yet (tests).
int watch_threads_alive();
