// The view while things change under it: the shown folder changing while a
// dialog or menu is open, files given to a place without a path, and
// settings that change the cells' size.
#include "gui_fixture.h"

#include "modal_steps.h"
#include "support/modal_answer.h"
#include "transfer/clipboard.h"
#include "transfer/drag_drop.h"
#include "view/command_ids.h"
#include "view/view_commands.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_input.h"
#include "view/view_settings.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class ViewUnderChange : public GuiTest {};

}  // namespace

// While the rename dialog is up the view moves to another folder holding a
// file of the same name: the file renamed is the one the dialog was for.
TEST_F(ViewUnderChange, RenameActsOnTheFileItWasAskedForWhateverTheViewShowsMeanwhile) {
    make_file("x.dat", 10);
    TempDir other;
    ASSERT_TRUE(write_file_bytes(other.file("x.dat"), Bytes(10, 1)));
    start();
    SetCurrentItem(view, item(1));
    {
        ModalAnswer answer([&](HWND dialog) {
            OpenFolder(view, {.path = wide_text(other.path()).c_str()}, OPEN_BY_PATH);
            SetDlgItemTextA(dialog, 1002, "y.dat");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        command(IDM_RENAME);
    }
    EXPECT_TRUE(exists(folder.file("y.dat")));
    EXPECT_FALSE(exists(folder.file("x.dat")));
    EXPECT_TRUE(exists(other.file("x.dat")));
    EXPECT_FALSE(exists(other.file("y.dat")));
}

// The same for the background menu's new folder.
TEST_F(ViewUnderChange, ANewFolderGoesWhereTheMenuWasShown) {
    TempDir other;
    start();
    int stage = 0;
    ModalSteps steps([&] {
        if (stage == 0) {
            HWND menu = thread_window("#32768");
            if (!menu) return false;
            OpenFolder(view, {.path = wide_text(other.path()).c_str()}, OPEN_BY_PATH);
            // The menu's first entry: a new folder.
            PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
            stage = 1;
            return false;
        }
        HWND dialog = thread_window("#32770");
        if (!dialog) return false;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    ShowBackgroundMenu(view);
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(steps.timed_out());
    auto folders_in = [](const std::string& dir) {
        int count = 0;
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return 0;
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != '.') ++count;
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return count;
    };
    EXPECT_EQ(folders_in(folder.path()), 1) << "made where the menu was shown";
    EXPECT_EQ(folders_in(other.path()), 0) << "not in the folder the view moved to";
}

// My Computer has no path: a paste there would have put the files in the
// process's current directory. It does nothing and keeps the clipboard.
TEST_F(ViewUnderChange, FilesAreNotGivenToAPlaceWithoutAPath) {
    TempDir source;
    ASSERT_TRUE(write_file_bytes(source.file("cut.dat"), Bytes(5, 1)));
    start_with_ini("[window]\r\nFolderSpecial=17\r\nCheckFolder=0\r\n");  // My Computer
    ASSERT_EQ(std::wstring(state->folderPath), L"");
    const std::wstring list = wide_text(source.file("cut.dat")) + L'\0' + L'\0';
    ASSERT_TRUE(ClipboardPutFiles(list.c_str(), DROPEFFECT_MOVE));
    command(IDM_PASTE);
    EXPECT_TRUE(exists(source.file("cut.dat")));
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_MOVE)) << "the clipboard keeps the files";
    HGLOBAL still = ClipboardGetFiles();
    EXPECT_NE(still, nullptr);
    if (still) GlobalFree(still);

    // Dragged over empty space there: the no-drop cursor.
    RECT client{};
    GetClientRect(view, &client);
    POINT point{client.right - 5, client.bottom - 5};
    ClientToScreen(view, &point);
    POINTL empty{point.x, point.y};
    DropEvent drop{&empty, DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_MOVE, MK_LBUTTON, CF_HDROP, nullptr, nullptr};
    SendMessageA(view, UM_DROPTARGET, DROP_DRAGENTER, reinterpret_cast<LPARAM>(&drop));
    SendMessageA(view, UM_DROPTARGET, DROP_DRAGOVER, reinterpret_cast<LPARAM>(&drop));
    EXPECT_EQ(drop.effect, DWORD(DROPEFFECT_NONE));
    ClipboardEmpty();
}

// A larger caption font makes the cells taller: the scroll range follows at
// once, so End still brings the last item into view.
TEST_F(ViewUnderChange, ANewFontMakesTheRangeAndKeepsTheCurrentItemInView) {
    make_files(60);
    start();
    set_view_client(300, 300);
    command(IDM_MOVE_END);
    const SCROLLINFO before = scroll();
    Settings larger = settings;
    larger.TextLogFont.lfHeight = -40;
    ApplySettings(view, larger);
    const SCROLLINFO after = scroll();
    EXPECT_LT(after.nPage, before.nPage) << "fewer of the taller rows fit";
    EXPECT_EQ(after.nMax, before.nMax);
    // The current item's row shows.
    const int current = current_index();
    int x = 0, y = 0;
    CellOrigin(view, current, &x, &y);
    RECT client{};
    GetClientRect(view, &client);
    EXPECT_GE(y, 0);
    EXPECT_LT(y, client.bottom);
}
