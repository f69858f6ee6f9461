// Another program's thread holding the clipboard open until the holder
// goes. It opens it for a window of its own, as programs do (Wine lets any
// thread share a clipboard opened with no window). Windows only.
#pragma once

#include <windows.h>

class ClipboardHolder {
public:
    ClipboardHolder() {
        opened_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, hold, this, 0, nullptr);
        WaitForSingleObject(opened_, 5000);
    }
    ~ClipboardHolder() {
        SetEvent(release_);
        WaitForSingleObject(thread_, 5000);
        CloseHandle(thread_);
        CloseHandle(opened_);
        CloseHandle(release_);
    }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    bool held = false;  // the thread has the clipboard open

private:
    static DWORD WINAPI hold(void* self) {
        auto* holder = static_cast<ClipboardHolder*>(self);
        HWND window = CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        holder->held = window && OpenClipboard(window);
        SetEvent(holder->opened_);
        WaitForSingleObject(holder->release_, 10000);
        if (holder->held) CloseClipboard();
        if (window) DestroyWindow(window);
        return 0;
    }
    HANDLE opened_, release_, thread_;
};
