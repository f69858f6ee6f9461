// Answers the next modal dialog, message box or popup menu of this thread:
// a thread timer fires inside the modal loop, finds the visible window of
// class "#32770" (dialogs) or "#32768" (menus) and hands it to the answer,
// which reads what it needs and ends the loop (posting IDOK or IDCANCEL,
// or EndMenu). Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(HWND)> answer) {
        current() = std::move(answer);
        timer_ = SetTimer(nullptr, 0, 50, on_timer);
    }
    ~ModalAnswer() {
        KillTimer(nullptr, timer_);
        current() = nullptr;
    }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    // The text of a dialog's control, or of the window itself for id -1.
    static std::string text_of(HWND dialog, int id) {
        char text[1024] = "";
        if (id == -1) GetWindowTextA(dialog, text, sizeof text);
        else GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }

private:
    static std::function<void(HWND)>& current() {
        static std::function<void(HWND)> answer;
        return answer;
    }
    static BOOL CALLBACK find_modal(HWND window, LPARAM found) {
        char name[16] = "";
        GetClassNameA(window, name, sizeof name);
        if (IsWindowVisible(window) && (lstrcmpA(name, "#32770") == 0 || lstrcmpA(name, "#32768") == 0)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK on_timer(HWND, UINT, UINT_PTR, DWORD) {
        HWND found = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), find_modal, reinterpret_cast<LPARAM>(&found));
        if (!found) EnumWindows(find_modal, reinterpret_cast<LPARAM>(&found));
        if (!found || !current()) return;
        auto answer = std::move(current());
        current() = nullptr;
        answer(found);
    }
    UINT_PTR timer_;
};
