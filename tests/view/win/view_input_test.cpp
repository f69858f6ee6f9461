// Selection by mouse, the drag threshold, type-to-find, opening items and
// the status line.
#include "gui_fixture.h"

#include "support/modal_answer.h"

#include <shlobj.h>

#include "view/command_ids.h"
#include "view/type_to_find.h"
#include "view/view_drag_drop.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

namespace {

using ViewInput = GuiTest;

// The thread's key state as GetKeyState reads it.
void set_keys_down(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
}

TEST_F(ViewInput, ClickMakesCurrentAndTakesThePressPoint) {
    make_files(20);
    start();
    set_view_client(420, 400);
    POINT p = cell_point(12, 7, 9);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point_param(p));
    EXPECT_EQ(current_index(), 12);
    EXPECT_EQ(state->pressX, p.x);
    EXPECT_EQ(state->pressY, p.y);
    std::string status = status_text();
    SendMessageA(view, WM_LBUTTONUP, 0, point_param(p));
    EXPECT_EQ(state->pressX, -1);
    EXPECT_EQ(state->pressY, -1);
    // Empty space: neither the current item, the status nor the press point change.
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 350));
    EXPECT_EQ(current_index(), 12);
    EXPECT_EQ(state->pressX, -1);
    EXPECT_EQ(status_text(), status);
    // The right button selects the same way.
    p = cell_point(3);
    SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, point_param(p));
    EXPECT_EQ(current_index(), 3);
    EXPECT_EQ(state->pressX, p.x);
    // Its release shows the shell's menu of the item under it.
    bool menu_shown = false;
    {
        ModalAnswer answer([&](HWND) {
            menu_shown = true;
            EndMenu();
        });
        SendMessageA(view, WM_RBUTTONUP, 0, point_param(cell_point(4)));
    }
    EXPECT_TRUE(menu_shown);
    EXPECT_EQ(current_index(), 4);
    EXPECT_EQ(state->pressX, -1);
}

TEST_F(ViewInput, ADragStartsBeyondFourPixelsAndNeverFromTheFirstColumn) {
    make_files(20);
    start();
    set_view_client(420, 400);
    POINT p = cell_point(2, 10, 10);
    // A drag that starts runs OLE's loop until its first key: Esc ends it.
    auto move = [&](WPARAM keys, LPARAM point) {
        PostMessageA(view, WM_KEYDOWN, VK_ESCAPE, 0);
        SendMessageA(view, WM_MOUSEMOVE, keys, point);
        pump(main);
    };
    int before = view_drag_starts;
    set_keys_down({VK_LBUTTON});
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point_param(p));
    move(MK_LBUTTON, MAKELPARAM(p.x + 4, p.y - 4));
    EXPECT_EQ(view_drag_starts, before);
    move(MK_LBUTTON, MAKELPARAM(p.x, p.y + 5));
    EXPECT_EQ(view_drag_starts, before + 1);
    // Esc cancels until the next press.
    set_keys_down({VK_LBUTTON, VK_ESCAPE});
    move(MK_LBUTTON, MAKELPARAM(p.x + 9, p.y));
    EXPECT_EQ(state->pressX, -1);
    set_keys_down({VK_LBUTTON});
    move(MK_LBUTTON, MAKELPARAM(p.x + 9, p.y));
    EXPECT_EQ(view_drag_starts, before + 1);
    // A press at x = 0 never starts one.
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 20));
    EXPECT_EQ(state->pressX, 0);
    move(MK_LBUTTON, MAKELPARAM(30, 20));
    EXPECT_EQ(view_drag_starts, before + 1);
    // The right button the same way; the left one down cancels it.
    set_keys_down({VK_RBUTTON});
    SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, point_param(p));
    move(MK_RBUTTON, MAKELPARAM(p.x - 5, p.y));
    EXPECT_EQ(view_drag_starts, before + 2);
    set_keys_down({VK_RBUTTON, VK_LBUTTON});
    move(MK_RBUTTON, MAKELPARAM(p.x - 6, p.y));
    EXPECT_EQ(state->pressX, -1);
    set_keys_down({});
}

// When the last typed keys were posted: none carries a later time.
DWORD last_keys_posted = 0;

// Posts the keys together, so that they carry one time whatever this
// machine's speed, then handles them as the loop does.
void type_keys(HWND main, const char* keys) {
    for (const char* key = keys; *key; ++key) PostMessageA(main, WM_CHAR, *key, 0);
    last_keys_posted = GetTickCount();
    pump(main);
}

// Waits until a key posted now comes more than the pause after the last
// ones (a tick of the clock to spare): it starts a new word.
void end_the_word() {
    while (GetTickCount() - last_keys_posted <= DWORD(kTypePauseMs) + 16) Sleep(10);
}

// The same for keys another test may have typed just now.
void end_any_word() {
    last_keys_posted = GetTickCount();
    end_the_word();
}

TEST_F(ViewInput, TypedLettersStepThroughMatchingNamesAndWrap) {
    make_file("apple.dat", 10);
    make_file("avocado.dat", 10);
    make_file("banana.dat", 10);
    make_file("Apricot.dat", 10);
    start();
    // Every item starting with a or A, in list order after the current one.
    std::vector<int> matches;
    std::vector<FolderItem*> list = items();
    for (int i = 0; i < int(list.size()); ++i)
        if (list[i]->name[0] == 'a' || list[i]->name[0] == 'A') matches.push_back(i + 1);
    ASSERT_EQ(matches.size(), 3u);
    end_any_word();
    SetCurrentItem(view, item(matches[2]));
    type_keys(main, "a");
    EXPECT_EQ(current_index(), matches[0]);  // wrapped to the start
    end_the_word();
    type_keys(main, "a");
    EXPECT_EQ(current_index(), matches[1]);
    // Quickly typed, the prefix grows: "av" finds avocado from after the current item.
    end_the_word();
    SetCurrentItem(view, item(matches[0]));
    type_keys(main, "Av");
    EXPECT_STREQ(state->currentItem->name, "avocado.dat");
    // A character that is no letter, digit or @ finds nothing and ends the
    // word: a "b" right after it starts a new one (as "Avb" it finds nothing).
    end_the_word();
    type_keys(main, ".");
    EXPECT_STREQ(state->currentItem->name, "avocado.dat");
    end_the_word();
    SetCurrentItem(view, item(matches[0]));
    type_keys(main, "Av.b");
    EXPECT_STREQ(state->currentItem->name, "banana.dat");
}

TEST_F(ViewInput, PauseBetweenWordsIsMeasuredWhenTheKeysWereTyped) {
    make_file("f04000.dat", 10);
    make_file("f04997.dat", 10);
    make_file("g.dat", 10);
    start();
    SetCurrentItem(view, items().back());
    end_any_word();
    // Typed quickly, handled slowly (as behind a long repaint): one word.
    for (char c : std::string("f04997")) PostMessageA(main, WM_CHAR, c, 0);
    last_keys_posted = GetTickCount();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (message.message == WM_CHAR) Sleep(300);
    }
    EXPECT_STREQ(state->currentItem->name, "f04997.dat");
}

TEST_F(ViewInput, StatusLineNamesSizeAndDimensions) {
    make_file("big.dat", 5000000);
    make_folder("sub");
    start();
    for (FolderItem* it : items()) {
        SetCurrentItem(view, it);
        if (std::string(it->name) == "big.dat") {
            EXPECT_EQ(status_text(), "big.dat 4MB ");
            it->thumbnail.width = 640;
            it->thumbnail.height = 480;
            ShowItemStatus(view);
            EXPECT_EQ(status_text(), "big.dat 4MB 640x480");
        } else {
            EXPECT_EQ(status_text(), "sub  ");
        }
    }
}

int index_named(const std::vector<FolderItem*>& list, const char* name) {
    for (int i = 0; i < int(list.size()); ++i)
        if (std::string(list[i]->name) == name) return i + 1;
    return 0;
}

TEST_F(ViewInput, DoubleClickAndEnterOpenFoldersAndBackspaceComesBack) {
    make_files(3);
    std::string sub = make_folder("inner");
    ASSERT_TRUE(write_file_bytes(sub + "\\x.dat", Bytes(3, 1)));
    start();
    int index = index_named(items(), "inner");
    ASSERT_GT(index, 0);
    POINT p = cell_point(index);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point_param(p));
    SendMessageA(view, WM_LBUTTONUP, 0, point_param(p));
    SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, point_param(p));
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(sub));
    EXPECT_EQ(title(), "inner");
    EXPECT_EQ(current_index(), 1);
    command(IDM_GO_UP);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
    // The folder just left is current again.
    EXPECT_STREQ(state->currentItem->name, "inner");
    command(IDM_OPEN);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(sub));
}

// A shortcut file to target, written through the shell's link object.
void write_shortcut(const std::string& path, const std::string& target) {
    CoInitialize(nullptr);
    IShellLinkA* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    link->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    EXPECT_EQ(file->Save(wide, TRUE), S_OK);
    file->Release();
    link->Release();
    CoUninitialize();
}

TEST_F(ViewInput, AShortcutToAFolderOpensItsTarget) {
    TempDir elsewhere;
    ASSERT_TRUE(write_file_bytes(elsewhere.file("t.dat"), Bytes(3, 1)));
    write_shortcut(folder.file("to-elsewhere.lnk"), elsewhere.path());
    start();
    ASSERT_EQ(items().size(), 1u);
    ASSERT_TRUE(item(1)->attributes & SFGAO_LINK);
    command(IDM_OPEN);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(elsewhere.path()));
}

TEST_F(ViewInput, DragHoverHighlightsAndArmsTheAutoScrollOnce) {
    make_files(95);
    start();
    set_view_client(430, 400);  // a strip at the right, over no item
    ScrollToRow(view, 3);
    POINT p = cell_point(35, 5, 40);
    SendMessageA(view, UM_DRAGHOVER, MAKEWPARAM(p.x, p.y), 0);
    EXPECT_EQ(state->dropHoverItem, item(35));
    EXPECT_EQ(state->autoScrollArmed, 0);
    SendMessageA(view, UM_DRAGHOVER, MAKEWPARAM(p.x, 5), 0);
    EXPECT_EQ(state->autoScrollArmed, 1);
    EXPECT_TRUE(KillTimer(view, TIMER_AUTOSCROLL_UP));
    SendMessageA(view, WM_TIMER, TIMER_AUTOSCROLL_UP, 0);
    EXPECT_EQ(top_row(), 2);
    // Off every item the highlight goes.
    SendMessageA(view, UM_DRAGHOVER, MAKEWPARAM(425, 200), 0);
    EXPECT_EQ(state->dropHoverItem, nullptr);
    // The bottom band arms the downward timer.
    state->autoScrollArmed = 0;
    SendMessageA(view, UM_DRAGHOVER, MAKEWPARAM(p.x, 395), 0);
    EXPECT_TRUE(KillTimer(view, TIMER_AUTOSCROLL_DOWN));
}

}  // namespace
