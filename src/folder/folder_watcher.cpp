#include "folder/folder_watcher.h"

#include <atomic>
#include <new>


// One watch, owned by its thread, which closes its handles when it ends: a
// new watch never shares a handle with an old thread still finishing a send.
struct WatchRun {
    HWND window;
    UINT message;
    HANDLE change_handle;
    HANDLE stop_event;  // set by watch_stop; the thread waits on it together with the change
};

namespace {

std::atomic<int> live_watchers{0};

// Names, sizes and last writes: a file copied in is noticed again when its
// bytes arrive, so the refresh sees its final size, and a picture saved in
// place at its old size still gets its new thumbnail.
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kPauseMs = 500;

DWORD WINAPI watch_thread(void* parameter) {
    auto* run = static_cast<WatchRun*>(parameter);
    const HANDLE waits[2] = {run->stop_event, run->change_handle};
    for (;;) {
        DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0) break;
        if (woken == WAIT_OBJECT_0 + 1) {
            // Re-armed first: what changes during the refresh or the pause
            // leaves it signalled for exactly one more pass.
            FindNextChangeNotification(run->change_handle);
            SendMessageA(run->window, run->message, 0, 0);
        }
        if (WaitForSingleObject(run->stop_event, kPauseMs) == WAIT_OBJECT_0) break;
    }
    FindCloseChangeNotification(run->change_handle);
    CloseHandle(run->stop_event);
    delete run;
    --live_watchers;
    return 0;
}

}  // namespace

void watch_start(FolderWatch* watch, HWND window, const WCHAR* folder_path, UINT message) {
    if (watch->thread) return;
    if (!folder_path || !folder_path[0]) return;  // outside the file system: nothing to watch
    HANDLE change = FindFirstChangeNotificationW(folder_path, FALSE, kWatchedChanges);
    if (change == INVALID_HANDLE_VALUE) return;
    auto* run = new (std::nothrow) WatchRun{window, message, change, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (!run || !run->stop_event) {
        if (run && run->stop_event) CloseHandle(run->stop_event);
        delete run;
        FindCloseChangeNotification(change);
        return;
    }
    ++live_watchers;
    HANDLE thread = CreateThread(nullptr, 0, watch_thread, run, 0, nullptr);
    if (!thread) {
        --live_watchers;
        CloseHandle(run->stop_event);
        FindCloseChangeNotification(change);
        delete run;
        return;
    }
    watch->thread = thread;
    watch->run = run;
}

void watch_stop(FolderWatch* watch) {
    if (watch->run) SetEvent(watch->run->stop_event);  // the thread frees the run after this
    if (watch->thread) CloseHandle(watch->thread);
    *watch = FolderWatch{};
}

int watch_threads_alive() { return live_watchers; }
