// Answers modal loops (dialogs, property sheets, menus) in steps from a
// thread timer, which every modal loop of the thread dispatches: a step runs
// every 50 ms until it says it is done, so one answer can go through a sheet,
// the dialog it opens and back (support/modal_answer.h answers one window
// once). After five seconds without that the loop is
// ended anyway (menus with EndMenu, dialogs with IDCANCEL) and the answer
// counts as timed out, so a test fails instead of hanging.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

struct WindowSearch {
    const char* name;
    HWND except;
    int left;      // matches still to pass over
    bool visible;  // only visible ones
    HWND found;
};

inline BOOL CALLBACK match_window(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<WindowSearch*>(data);
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    if (window == s->except || lstrcmpiA(name, s->name) != 0) return TRUE;
    if (s->visible && !IsWindowVisible(window)) return TRUE;
    if (s->left-- > 0) return TRUE;
    s->found = window;
    return FALSE;
}

// The first visible top-level window of this thread with class name
// class_name ("#32770" dialogs and sheets, "#32768" menus) other than
// except, or null.
inline HWND thread_window(const char* class_name, HWND except = nullptr) {
    WindowSearch search{class_name, except, 0, true, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), match_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The child of parent with class class_name, the index-th of them.
inline HWND child_of_class(HWND parent, const char* class_name, int index = 0) {
    WindowSearch search{class_name, nullptr, index, false, nullptr};
    EnumChildWindows(parent, match_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A UTF-8 literal of the test source in the ANSI code page (932 here), as
// the program's texts come out of the resources.
inline std::string ansi(const char* utf8) {
    wchar_t wide[512] = L"";
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 512);
    char text[1024] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

inline std::string window_text(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

class ModalSteps {
public:
    explicit ModalSteps(std::function<bool()> step) : step_(std::move(step)) {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, 50, &ModalSteps::tick);
    }
    ~ModalSteps() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;

    bool done() const { return done_; }
    bool timed_out() const { return timedOut_; }

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalSteps* self = active_;
        if (!self || self->done_ || self->running_) return;
        self->running_ = true;  // a step may itself run a modal loop
        if (self->step_()) self->done_ = true;
        else if (++self->ticks_ > 100) {
            self->timedOut_ = self->done_ = true;
            EndMenu();
            if (HWND dialog = thread_window("#32770")) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        self->running_ = false;
    }

    std::function<bool()> step_;
    UINT_PTR timer_ = 0;
    int ticks_ = 0;
    bool done_ = false;
    bool timedOut_ = false;
    bool running_ = false;
    static inline ModalSteps* active_ = nullptr;
};
