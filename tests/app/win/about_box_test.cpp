// The about box: its texts and icon, modal to the main window, and the ways
// it closes. It is answered from a thread timer while its modal loop runs.
#include "../../view/win/gui_fixture.h"

#include "app/about_box.h"
#include "view/command_ids.h"

namespace {

// What the timer saw in the dialog and how it answers.
struct Visit {
    enum Answer { ENTER, ESCAPE, CLOSE_BOX, CLICK_OK } answer;
    HWND main;
    int ticks;
    bool found;
    bool forced;  // the answer did not close it
    bool mainEnabled;
    bool focusOnOk;
    bool hasIcon;
    std::string caption;
    std::string text;
};
Visit visit;

BOOL CALLBACK take_dialog(HWND window, LPARAM out) {
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
}

HWND find_dialog() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), take_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void CALLBACK answer_dialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = find_dialog();
    if (!dialog) {
        // Never shown: stop asking; the dialog call has returned already.
        if (++visit.ticks > 100) KillTimer(nullptr, timer);
        return;
    }
    if (visit.found) {
        // Still open after the answer: end it so that the test goes on.
        if (++visit.ticks > 100) {
            visit.forced = true;
            EndDialog(dialog, -2);
        }
        return;
    }
    visit.found = true;
    visit.ticks = 0;
    visit.mainEnabled = IsWindowEnabled(visit.main);
    HWND ok = GetDlgItem(dialog, IDOK);
    visit.focusOnOk = ok && GetFocus() == ok;
    char buffer[512] = "";
    GetWindowTextA(dialog, buffer, sizeof buffer);
    visit.caption = buffer;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) {
            visit.hasIcon = SendMessageA(child, STM_GETICON, 0, 0) != 0;
        } else if (child != ok) {
            GetWindowTextA(child, buffer, sizeof buffer);
            visit.text = buffer;
        }
    }
    // Keys go to the button that has the focus when the dialog is active;
    // the test's windows may not be, so the button is named.
    switch (visit.answer) {
    case Visit::ENTER:
        PostMessageA(ok, WM_KEYDOWN, VK_RETURN, 0);
        break;
    case Visit::ESCAPE:
        PostMessageA(ok, WM_KEYDOWN, VK_ESCAPE, 0);
        break;
    case Visit::CLOSE_BOX:
        PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Visit::CLICK_OK:
        PostMessageA(ok, BM_CLICK, 0, 0);
        break;
    }
}

using AboutBox = GuiTest;

// Shows the box with the timer set, as the command does; returns its result.
INT_PTR answered(HWND main, Visit::Answer answer, HWND owner) {
    visit = Visit{};
    visit.answer = answer;
    visit.main = main;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, answer_dialog);
    INT_PTR result = ShowAboutBox(owner);
    KillTimer(nullptr, timer);
    return result;
}

TEST_F(AboutBox, ShowsTheNameTheAcknowledgmentAndTheIcon) {
    start();
    visit = Visit{};
    visit.answer = Visit::ENTER;
    visit.main = main;
    UINT_PTR timer = SetTimer(nullptr, 0, 20, answer_dialog);
    command(IDM_ABOUT);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(visit.found);
    EXPECT_FALSE(visit.forced);
    // "バージョン情報" in code page 932.
    EXPECT_EQ(visit.caption, "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1");
    EXPECT_EQ(visit.text, "Korvane\nThis software is based in part on the work of the Independent JPEG Group.");
    EXPECT_TRUE(visit.hasIcon);
    EXPECT_TRUE(visit.focusOnOk);
    // Modal to the view's top-level window, which is enabled again after.
    EXPECT_FALSE(visit.mainEnabled);
    EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(AboutBox, ClosesWithEnterOkEscAndTheCloseBox) {
    start();
    struct Case {
        Visit::Answer answer;
        INT_PTR result;
    };
    const Case cases[] = {
        {Visit::ENTER, IDOK},
        {Visit::CLICK_OK, IDOK},
        {Visit::ESCAPE, 0},
        {Visit::CLOSE_BOX, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answered(main, c.answer, view), c.result) << c.answer;
        EXPECT_TRUE(visit.found) << c.answer;
        EXPECT_FALSE(visit.forced) << c.answer;
    }
}

}  // namespace
