// The about box: its texts and icon, modal to the main window, and the ways
// it closes. It is answered from a thread timer while its modal loop runs.
#include "../../view/win/gui_fixture.h"

#include "app/about_box.h"
#include "app/version.h"
#include "support/modal_answer.h"
#include "view/command_ids.h"

namespace {

using AboutBox = GuiTest;

TEST_F(AboutBox, ShowsTheNameVersionAcknowledgmentAndIcon) {
    start();
    bool seen = false, mainEnabled = true, focusOnOk = false, hasIcon = false;
    std::string caption, text;
    {
        ModalAnswer answer([&](HWND dialog) {
            seen = true;
            mainEnabled = IsWindowEnabled(main);
            HWND ok = GetDlgItem(dialog, IDOK);
            focusOnOk = ok && GetFocus() == ok;
            caption = ModalAnswer::text_of(dialog, -1);
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if ((GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                    hasIcon = SendMessageA(child, STM_GETICON, 0, 0) != 0;
                else if (child != ok) {
                    char buffer[512] = "";
                    GetWindowTextA(child, buffer, sizeof buffer);
                    text = buffer;
                }
            }
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        command(IDM_ABOUT);
    }
    ASSERT_TRUE(seen);
    // "バージョン情報" in code page 932.
    EXPECT_EQ(caption, "\x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1");
    EXPECT_EQ(text, "Korvane " KORVANE_VERSION_TEXT
                    "\nThis software is based in part on the work of the Independent JPEG Group.");
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(focusOnOk);
    // Modal to the view's top-level window, which is enabled again after.
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    // The dialog is a Japanese-language resource.
    EXPECT_NE(FindResourceExA(nullptr, RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUT),
                              MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)),
              nullptr);
}

TEST_F(AboutBox, ClosesWithEnterOkEscAndTheCloseBox) {
    start();
    // Keys go to the OK button, which has the focus when the dialog is
    // active; the test's windows need not be, so the button is named.
    struct Case {
        const char* name;
        void (*press)(HWND dialog);
        INT_PTR result;
    };
    const Case cases[] = {
        {"Enter", [](HWND d) { PostMessageA(GetDlgItem(d, IDOK), WM_KEYDOWN, VK_RETURN, 0); }, IDOK},
        {"click on OK", [](HWND d) { PostMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }, IDOK},
        {"Esc", [](HWND d) { PostMessageA(GetDlgItem(d, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }, 0},
        {"close box", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
    };
    for (const Case& c : cases) {
        ModalAnswer answer(c.press);
        EXPECT_EQ(ShowAboutBox(view), c.result) << c.name;
    }
}

}  // namespace
