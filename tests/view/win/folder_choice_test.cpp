// Choosing a folder: the typed path of dialog 101 (Shift+J) and the shell's
// folder tree (Shift+T), both answered from a thread timer.
#include "gui_fixture.h"

#include <shlobj.h>

#include "modal_steps.h"
#include "shell/folder_choice.h"
#include "shell/item_id_list.h"
#include "view/command_ids.h"

namespace {

using FolderChoice = GuiTest;

// The id of the path box in dialog 101: the tests type into it and measure its rectangle.
constexpr int kCombo = 1000;

// Types text into dialog 101 once it shows and presses key there (Enter:
// the default OK button, Esc: cancel) the way the user would.
ModalSteps type_and_press(const std::string& text, WPARAM key) {
    // text and key are captured by value, because the steps run on timer ticks after this function
    // has returned.
    return ModalSteps([text, key] {
        // Returning false while no dialog is found lets the step be tried again on a later tick.
        HWND dialog = thread_window("#32770");
        if (!dialog) return false;
        SetDlgItemTextA(dialog, kCombo, text.c_str());
        HWND focus = GetFocus();
        // The key goes to the focused control, normally the box's edit field, so Enter and Esc
        // work as if typed; the dialog takes the key if nothing has focus.
        PostMessageA(focus ? focus : dialog, WM_KEYDOWN, key, 0);
        return true;
    });
}

TEST_F(FolderChoice, TypedFolderIsOpenedAndShownInTitleAndGrid) {
    std::string sub = make_folder("typed");
    ASSERT_TRUE(write_file_bytes(sub + "\\a.dat", Bytes(10, 1)));
    ASSERT_TRUE(write_file_bytes(sub + "\\b.dat", Bytes(10, 1)));
    make_files(5);
    start();
    // The answer is set up before the command, because the command blocks in the dialog until it
    // is answered.
    ModalSteps answer = type_and_press(sub, VK_RETURN);
    command(IDM_TYPE_FOLDER);
    EXPECT_TRUE(answer.done());
    EXPECT_FALSE(answer.timed_out());
    // The title is the opened folder's last name.
    EXPECT_EQ(title(), "typed");
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(sub));
    EXPECT_EQ(ptrlist_count(state->listing->items), 2);
    // After the open the first item is current.
    EXPECT_STREQ(state->currentItem->name, "a.dat");
}

TEST_F(FolderChoice, EscKeepsTheShownFolderAndItsItems) {
    make_files(5);
    start();
    // Moving to the end first gives a position that can be checked after Esc.
    set_view_client(300, 300);
    command(IDM_MOVE_END);
    ModalSteps answer = type_and_press("C:\\", VK_ESCAPE);
    command(IDM_TYPE_FOLDER);
    EXPECT_TRUE(answer.done());
    EXPECT_FALSE(answer.timed_out());
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
    EXPECT_EQ(ptrlist_count(state->listing->items), 5);
    // The end item is still current, so Esc changed neither the folder nor the position.
    EXPECT_EQ(current_index(), 5);
}

TEST_F(FolderChoice, AFolderThatCannotBeListedShowsTheDesktopUnderItsOwnName) {
    make_files(3);
    start();
    // The desktop's title and item count are taken so that each failed choice can be compared
    // against them.
    command(IDM_GO_DESKTOP);
    std::string desktopTitle = title();
    int desktopItems = ptrlist_count(state->listing->items);
    // Each typed path starts from the test folder, so a change to the desktop shows in the checks.
    OpenFolder(view, {.path = wide_text(folder.path()).c_str()}, OPEN_BY_PATH);
    // A path that names nothing, a file, and a shell name that parses into
    // something that cannot be listed.
    for (std::string typed : {folder.file("no such folder"), folder.file("f001.dat"), std::string("::{bad}<>|")}) {
        ModalSteps answer = type_and_press(typed, VK_RETURN);
        command(IDM_TYPE_FOLDER);
        EXPECT_TRUE(answer.done()) << typed;
        // The title names the folder the grid shows: the desktop.
        EXPECT_EQ(title(), desktopTitle) << typed;
        // An empty ID list (cb 0) is the desktop root.
        EXPECT_EQ(state->listing->pidl->mkid.cb, 0) << typed;
        EXPECT_EQ(ptrlist_count(state->listing->items), desktopItems) << typed;
        OpenFolder(view, {.path = wide_text(folder.path()).c_str()}, OPEN_BY_PATH);
    }
}

TEST_F(FolderChoice, DialogReturnsTheTypedTextCutToTheBufferOrNoneWhenCancelled) {
    start();
    {
        ModalSteps answer = type_and_press("C:\\some where", VK_RETURN);
        const WCHAR* typed = folder_path_dialog(main);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(std::wstring(typed), L"C:\\some where");
    }
    {
        // 400 typed units come back as 259: a MAX_PATH buffer of 260 less its terminator.
        ModalSteps answer = type_and_press(std::string(400, 'x'), VK_RETURN);
        const WCHAR* typed = folder_path_dialog(main);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(std::wstring(typed), std::wstring(259, L'x'));
    }
    {
        ModalSteps answer = type_and_press("C:\\", VK_ESCAPE);
        EXPECT_EQ(folder_path_dialog(main), nullptr);
    }
}

TEST_F(FolderChoice, WideningStretchesTheBoxKeepsOkAtTheRightAndTheHeight) {
    start();
    struct Seen {
        RECT client, combo, button;
        int heightBefore, heightAfter, widthAfter, widthBefore;
        HICON icon;
    } seen{};
    // The sizes are measured inside the dialog before it is cancelled, while its windows still
    // exist.
    ModalSteps answer([&] {
        HWND dialog = thread_window("#32770");
        if (!dialog) return false;
        RECT outer{};
        GetWindowRect(dialog, &outer);
        seen.heightBefore = outer.bottom - outer.top;
        seen.widthBefore = outer.right - outer.left;
        // Dragged wider by 150 and 60 higher.
        SetWindowPos(dialog, nullptr, 0, 0, seen.widthBefore + 150, seen.heightBefore + 60, SWP_NOMOVE | SWP_NOZORDER);
        // The window is read again after the resize: the extra 60 in height is not kept, and the
        // extra 150 in width is.
        GetWindowRect(dialog, &outer);
        seen.heightAfter = outer.bottom - outer.top;
        seen.widthAfter = outer.right - outer.left;
        GetClientRect(dialog, &seen.client);
        GetWindowRect(GetDlgItem(dialog, kCombo), &seen.combo);
        GetWindowRect(GetDlgItem(dialog, IDOK), &seen.button);
        // Both corners of each rectangle are mapped from screen to dialog client coordinates, so 0
        // means the client's edge.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&seen.combo), 2);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&seen.button), 2);
        // BM_GETIMAGE with IMAGE_ICON returns the OK button's icon, which must be set.
        seen.icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, IDOK, BM_GETIMAGE, IMAGE_ICON, 0));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_EQ(folder_path_dialog(main), nullptr);
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(seen.widthAfter, seen.widthBefore + 150);
    EXPECT_EQ(seen.heightAfter, seen.heightBefore);
    EXPECT_EQ(seen.button.right, seen.client.right);
    EXPECT_EQ(seen.combo.left, 0);
    EXPECT_EQ(seen.combo.right, seen.button.left);
    EXPECT_EQ(seen.button.top, 0);
    // One line: the box's edit field and the button fill the client height.
    EXPECT_EQ(seen.client.bottom, seen.combo.bottom - seen.combo.top);
    // The button is exactly as tall as the box, both filling the one line.
    EXPECT_EQ(seen.button.bottom - seen.button.top, seen.combo.bottom - seen.combo.top);
    EXPECT_NE(seen.icon, nullptr);
}

// The browse dialog's preselection by ID list is not relied on (Wine does
// not honour it); what the tests rely on is what the platform guarantees:
// the dialog opens with Korvane's caption, OK returns the list of the
// folder selected in it (selected here by path from the timer) and Cancel
// returns none.
class BrowseForFolder : public GuiTest {
protected:
    void SetUp() override { OleInitialize(nullptr); }
    // GuiTest's teardown runs before OleUninitialize, so its windows are closed while OLE is still
    // started.
    void TearDown() override {
        GuiTest::TearDown();
        OleUninitialize();
    }
    static ModalSteps select_and_press(const std::string& path, int button, std::string* caption) {
        // Everything is captured by copy, including the caption pointer, which must outlive the
        // steps.
        return ModalSteps([=] {
            HWND dialog = thread_window("#32770");
            if (!dialog) return false;
            *caption = window_text(dialog);
            // With wParam TRUE, BFFM_SETSELECTIONA takes lParam as a path string; an empty path
            // selects nothing.
            if (!path.empty()) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
            PostMessageA(dialog, WM_COMMAND, button, 0);
            return true;
        });
    }
};

TEST_F(BrowseForFolder, OkReturnsTheSelectedFolderAndCancelNone) {
    std::string sub = make_folder("picked");
    start();
    std::string caption;
    {
        ModalSteps answer = select_and_press(sub, IDOK, &caption);
        // The browse starts from the shown folder's ID list and may return file-system folders
        // only.
        LPITEMIDLIST chosen = browse_for_folder(main, state->listing->pidl, BIF_RETURNONLYFSDIRS);
        EXPECT_TRUE(answer.done());
        EXPECT_FALSE(answer.timed_out());
        ASSERT_NE(chosen, nullptr);
        char path[MAX_PATH] = "";
        EXPECT_TRUE(SHGetPathFromIDListA(chosen, path));
        EXPECT_STRCASEEQ(path, sub.c_str());
        // The returned ID list belongs to the caller and is freed here.
        shell_free(chosen);
    }
    EXPECT_EQ(caption, ansi("フォルダ選択"));
    {
        ModalSteps answer = select_and_press(sub, IDCANCEL, &caption);
        // Cancel returns no list, even with a null root and no flags.
        EXPECT_EQ(browse_for_folder(main, nullptr, 0), nullptr);
        EXPECT_TRUE(answer.done());
    }
}

TEST_F(BrowseForFolder, ChooseFolderCommandOpensTheChoiceAndCancelChangesNothing) {
    std::string sub = make_folder("picked");
    ASSERT_TRUE(write_file_bytes(sub + "\\only.dat", Bytes(10, 1)));
    make_files(4);
    start();
    std::string caption;
    {
        // Cancel keeps the shown folder even when another folder has been selected in the tree.
        ModalSteps answer = select_and_press(folder.path(), IDCANCEL, &caption);
        command(IDM_CHOOSE_FOLDER);
        EXPECT_TRUE(answer.done());
        EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
        // 5 items: the four made files and the folder picked.
        EXPECT_EQ(ptrlist_count(state->listing->items), 5);
    }
    {
        ModalSteps answer = select_and_press(sub, IDOK, &caption);
        command(IDM_CHOOSE_FOLDER);
        EXPECT_TRUE(answer.done());
        EXPECT_FALSE(answer.timed_out());
        EXPECT_EQ(std::wstring(state->folderPath), wide_text(sub));
        EXPECT_EQ(title(), "picked");
        // The picked folder holds only only.dat.
        EXPECT_EQ(ptrlist_count(state->listing->items), 1);
    }
}

}  // namespace
