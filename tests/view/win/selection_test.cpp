// The selection in the real view: what each mouse and key gesture selects,
// the rubber band, the status line, and each item command on a set of
// several (delete, the clipboard, a drag's data, the menu, open), and the
// set across a refresh, a sort and a new box.
#include "gui_fixture.h"

#include <shlobj.h>

#include <algorithm>

#include "modal_steps.h"
#include "support/modal_answer.h"
#include "transfer/clipboard.h"
#include "transfer/drag_drop.h"
#include "transfer/path_list.h"
#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/view_selection.h"

namespace {

// True when the path names any existing file or folder, since the attribute query returns
// INVALID_FILE_ATTRIBUTES when nothing is there.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Registers or looks up the clipboard format the shell uses for item ID lists. The same name gives
// the same number within a session, so the tests can ask the clipboard and a drag for it.
UINT shell_idlist_format() { return RegisterClipboardFormatA("Shell IDList Array"); }

// Reads a block of wide paths laid end to end, each ending in a null and the whole list ending in
// an empty one. It returns them sorted, so the order the view wrote them in does not affect the
// comparisons. A null or empty block gives an empty vector.
std::vector<std::wstring> paths_of(HGLOBAL list) {
    std::vector<std::wstring> paths;
    const auto* units = static_cast<const WCHAR*>(GlobalLock(list));
    // Each step skips the path and its terminator, and the loop stops at the empty string that
    // closes the list.
    for (const WCHAR* path = units; path && *path; path += wcslen(path) + 1) paths.emplace_back(path);
    GlobalUnlock(list);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// These helpers read and drive the selection through the view's own window messages, so every case
// takes the same path as a real mouse.
class Selection : public GuiTest {
protected:
    // The 1-based positions of the selected items.
    std::vector<int> selected() const {
        std::vector<int> positions;
        int index = 0;
        // The index is counted before the check, so the first item is 1 and the positions match
        // those given to click and item.
        for (FolderItem* it : items()) {
            ++index;
            if (item_selected(state, it)) positions.push_back(index);
        }
        return positions;
    }
    // Sends a press and a release at a point in the given cell, with the same modifier keys on
    // both; the press also carries MK_LBUTTON, as a real one would. Because the release is sent
    // too, behaviour kept only while the button is down, such as holding a set for a drag, ends
    // here.
    void click(int index, WPARAM keys = 0) {
        const LPARAM at = point_param(cell_point(index));
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageA(view, WM_LBUTTONUP, keys, at);
    }
    // Finds an item by its exact name in the current listing, or returns null. Tests use it where
    // positions shift after a refresh or a sort.
    FolderItem* named(const std::string& name) const {
        for (FolderItem* it : items())
            if (name == it->name) return it;
        return nullptr;
    }
};

TEST_F(Selection, EachGestureSelectsItsSet) {
    make_files(20);
    start();
    set_view_client(420, 400);  // 10 columns of 42 pixels, two rows of items
    enum Kind { CLICK, COMMAND };
    struct Step {
        Kind kind;
        int what;  // a position to click, or a command
        WPARAM keys;
    };
    // Each case lists the steps, the 1-based positions expected to be selected afterwards and the
    // focused position. With ten items to a row, "Shift+Down and back" goes from 3 down to 13 and
    // then left to 12, so 3 to 12 are selected and 12 is current.
    struct Case {
        const char* gesture;
        std::vector<Step> steps;
        std::vector<int> selected;
        int current;
    } cases[] = {
        {"click", {{CLICK, 5, 0}}, {5}, 5},
        {"Ctrl+click adds", {{CLICK, 3, 0}, {CLICK, 7, MK_CONTROL}, {CLICK, 9, MK_CONTROL}}, {3, 7, 9}, 9},
        {"Ctrl+click again takes away", {{CLICK, 3, 0}, {CLICK, 7, MK_CONTROL}, {CLICK, 7, MK_CONTROL}}, {3}, 7},
        {"Ctrl+click the last one away", {{CLICK, 3, 0}, {CLICK, 3, MK_CONTROL}}, {}, 3},
        {"Shift+click forward", {{CLICK, 4, 0}, {CLICK, 8, MK_SHIFT}}, {4, 5, 6, 7, 8}, 8},
        {"Shift+click backward", {{CLICK, 8, 0}, {CLICK, 5, MK_SHIFT}}, {5, 6, 7, 8}, 5},
        {"Shift+click twice keeps the anchor", {{CLICK, 4, 0}, {CLICK, 8, MK_SHIFT}, {CLICK, 2, MK_SHIFT}}, {2, 3, 4}, 2},
        {"Shift+click from a Ctrl+click",
         {{CLICK, 2, 0}, {CLICK, 10, MK_CONTROL}, {CLICK, 12, MK_SHIFT}}, {10, 11, 12}, 12},
        {"Ctrl+Shift+click adds the range",
         {{CLICK, 2, 0}, {CLICK, 10, MK_CONTROL}, {CLICK, 12, MK_SHIFT | MK_CONTROL}}, {2, 10, 11, 12}, 12},
        {"a plain click after a set", {{CLICK, 2, 0}, {CLICK, 6, MK_SHIFT}, {CLICK, 4, 0}}, {4}, 4},
        {"Shift+arrows", {{CLICK, 3, 0}, {COMMAND, IDM_EXTEND_RIGHT, 0}, {COMMAND, IDM_EXTEND_RIGHT, 0}}, {3, 4, 5}, 5},
        {"Shift+Down and back", {{CLICK, 3, 0}, {COMMAND, IDM_EXTEND_DOWN, 0}, {COMMAND, IDM_EXTEND_LEFT, 0}},
         {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
        {"Shift+End", {{CLICK, 18, 0}, {COMMAND, IDM_EXTEND_END, 0}}, {18, 19, 20}, 20},
        {"Shift+Home", {{CLICK, 3, 0}, {COMMAND, IDM_EXTEND_HOME, 0}}, {1, 2, 3}, 1},
        {"Ctrl+arrows move the focus alone, Ctrl+Space selects",
         {{CLICK, 3, 0}, {COMMAND, IDM_FOCUS_RIGHT, 0}, {COMMAND, IDM_FOCUS_RIGHT, 0}, {COMMAND, IDM_TOGGLE_SELECTION, 0}},
         {3, 5}, 5},
        {"Ctrl+Space takes the focused one away", {{CLICK, 3, 0}, {COMMAND, IDM_TOGGLE_SELECTION, 0}}, {}, 3},
        {"a plain arrow after a set", {{CLICK, 3, 0}, {CLICK, 6, MK_SHIFT}, {COMMAND, IDM_MOVE_RIGHT, 0}}, {7}, 7},
        {"Ctrl+A", {{CLICK, 3, 0}, {COMMAND, IDM_SELECT_ALL, 0}},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 3},
    };
    // Each case starts from item 1 alone, set through SetCurrentItem, so no selection or anchor
    // carries over from the case before; the assertion checks that this reset took.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        SetCurrentItem(view, item(1));
        ASSERT_EQ(selected(), std::vector<int>{1});
        for (const Step& step : c.steps) {
            if (step.kind == CLICK) click(step.what, step.keys);
            else command(step.what);
        }
        EXPECT_EQ(selected(), c.selected);
        // The count kept by the selection state must agree with the per-item flags, so a set
        // changed one item at a time cannot leave the total behind.
        EXPECT_EQ(selection_count(state), int(c.selected.size()));
        // The focus is checked apart from the set, since several cases leave it on an unselected
        // item, as when Ctrl+click takes the last one away.
        EXPECT_EQ(current_index(), c.current);
    }
}

TEST_F(Selection, APressOnASelectedItemKeepsTheSetUntilItsReleaseAndTheRightButtonKeepsIt) {
    make_files(20);
    start();
    set_view_client(420, 400);
    click(2);
    click(5, MK_SHIFT);
    // Only the press is sent. While the button is down the whole set of 2 to 5 stays, so a drag
    // started here would carry all four; the release that follows leaves item 3 alone.
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point_param(cell_point(3)));
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5})) << "a drag from here carries them all";
    EXPECT_EQ(current_index(), 3);
    SendMessageA(view, WM_LBUTTONUP, 0, point_param(cell_point(3)));
    EXPECT_EQ(selected(), std::vector<int>{3});

    // Rebuilds a set of 3 to 5, anchored at 3, before the right-button checks.
    click(5, MK_SHIFT);
    // A right click on a selected item: its menu is the set's, which stays.
    int menus = 0;
    {
        // Any menu that opens is counted and dismissed at once, so the sends below return instead
        // of waiting in the menu's loop.
        ModalAnswer answer([&](HWND) {
            ++menus;
            EndMenu();
        });
        SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, point_param(cell_point(4)));
        SendMessageA(view, WM_RBUTTONUP, 0, point_param(cell_point(4)));
    }
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(current_index(), 4);
    // On an item outside it: that item alone first.
    {
        ModalAnswer answer([&](HWND) {
            ++menus;
            EndMenu();
        });
        SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, point_param(cell_point(9)));
        SendMessageA(view, WM_RBUTTONUP, 0, point_param(cell_point(9)));
    }
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(selected(), std::vector<int>{9});
}

TEST_F(Selection, ARubberBandSelectsTheCellsItTouchesAndAClickOnEmptySpaceNothing) {
    make_files(20);
    start();
    set_view_client(420, 400);  // items in rows 0 and 1 (87 pixels each); empty below
    click(1);
    // A point at y 300 lies below both rows, which cover 0 to 173 with 87-pixel rows, so the press
    // lands on no cell.
    const LPARAM empty = MAKELPARAM(5, 300);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, empty);
    SendMessageA(view, WM_LBUTTONUP, 0, empty);
    EXPECT_EQ(selected(), std::vector<int>{1}) << "a click on empty space changes nothing";

    struct Case {
        WPARAM keys;
        std::vector<int> selected;
    } cases[] = {
        {0, {11, 12, 13}},
        {MK_CONTROL, {1, 11, 12, 13}},  // added to what was selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case starts from item 1 alone, so the Ctrl case shows the band adding to it while
        // the plain case replaces it.
        click(1);
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | c.keys, empty);
        // Up over the second row's first three cells, then back a little:
        // the band follows the pointer, not the furthest point.
        SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON | c.keys, MAKELPARAM(150, 100));
        // The view must hold the mouse capture while the band is out, so that moves beyond the
        // client area still reach it; the release must end the capture.
        EXPECT_EQ(GetCapture(), view);
        // From (5, 300) to (150, 100) the band covers columns 0 to 3 of the second row with
        // 42-pixel columns, which are items 11 to 14. Pulled back to x 100 it covers columns 0 to
        // 2 only, so 14 drops out.
        SendMessageA(view, WM_MOUSEMOVE, MK_LBUTTON | c.keys, MAKELPARAM(100, 100));
        SendMessageA(view, WM_LBUTTONUP, c.keys, MAKELPARAM(100, 100));
        EXPECT_EQ(selected(), c.selected);
        EXPECT_NE(GetCapture(), view);
    }
}

TEST_F(Selection, TheStatusLineCountsSeveralAndDescribesOne) {
    // Twenty files of 1000 bytes each show as 1KB apiece, so n selected show as nKB. Position 2 is
    // f001.dat because the names start from f000.
    make_files(20, 1000);
    start();
    set_view_client(420, 400);
    click(2);
    // A single item is described by its name and size; several are described by a count and their
    // summed size.
    EXPECT_EQ(status_text(), "f001.dat 1KB ");
    click(4, MK_SHIFT);
    EXPECT_EQ(status_text(), ansi("3 個選択, 3KB"));
    command(IDM_SELECT_ALL);
    EXPECT_EQ(status_text(), ansi("20 個選択, 20KB"));
    click(4, MK_CONTROL);
    EXPECT_EQ(status_text(), ansi("19 個選択, 19KB"));
    // A plain click after the set brings back the single-item form; position 7 is f006.dat.
    click(7);
    EXPECT_EQ(status_text(), "f006.dat 1KB ");
}

TEST_F(Selection, DeleteRemovesExactlyTheSetAfterOneQuestion) {
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat"}) make_file(name, 10);
    start();
    set_view_client(420, 400);
    // Deleted files are looked for under trash_folder, which is made here before any delete.
    CreateDirectoryA(trash_folder().c_str(), nullptr);
    // Nothing selected: no question, nothing deleted.
    click(1);
    // Ctrl+clicking the only selected item takes it away, leaving item 1 current but the set
    // empty, so the delete must ask nothing.
    click(1, MK_CONTROL);
    int questions = 0;
    {
        ModalAnswer answer([&](HWND box) {
            ++questions;
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        });
        command(IDM_DELETE);
    }
    EXPECT_EQ(questions, 0);

    click(1);
    click(3, MK_CONTROL);
    click(5, MK_CONTROL);
    std::string text;
    {
        ModalAnswer answer([&](HWND box) {
            ++questions;
            // The box's text is kept for the check below, and the box is then answered with OK so
            // the delete goes ahead.
            text = ModalAnswer::text_of(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        command(IDM_DELETE);
    }
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(text, ansi("3 個の項目をごみ箱に移してもよろしいですか？"));
    // Positions 1, 3 and 5 are a, c and e. Each must have left the folder and arrived in the
    // trash, while b, d and f stay where they were.
    for (const char* gone : {"a.dat", "c.dat", "e.dat"}) {
        EXPECT_FALSE(exists(folder.file(gone))) << gone;
        EXPECT_TRUE(exists(trash_folder() + "\\" + gone)) << gone;
    }
    for (const char* kept : {"b.dat", "d.dat", "f.dat"}) EXPECT_TRUE(exists(folder.file(kept))) << kept;

    // Shift+Delete of two, for good, after its own question.
    OnFolderChanged(view);
    // After the refresh the listing holds b, d and f. Making b current leaves it alone in the set,
    // and the Ctrl+click adds d, so the question counts two items.
    SetCurrentItem(view, named("b.dat"));
    click(item_index(state, named("d.dat")), MK_CONTROL);
    {
        ModalAnswer answer([&](HWND box) {
            text = ModalAnswer::text_of(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        command(IDM_DELETE_NOW);
    }
    EXPECT_EQ(text, ansi("2 個の項目を削除してもよろしいですか？"));
    EXPECT_FALSE(exists(folder.file("b.dat")));
    EXPECT_FALSE(exists(folder.file("d.dat")));
    // Deleted for good: b is in neither the folder nor the trash.
    EXPECT_FALSE(exists(trash_folder() + "\\b.dat"));
    EXPECT_TRUE(exists(folder.file("f.dat")));
}

TEST_F(Selection, CopyAndPasteCarryTheWholeSetInBothForms) {
    make_files(5);
    TempDir other;
    start();
    set_view_client(420, 400);
    click(2);
    // Positions 2 to 4 are f001 to f003.
    click(4, MK_SHIFT);
    command(IDM_COPY);
    // The returned block belongs to the test, which frees it after reading the paths.
    HGLOBAL pasted = ClipboardGetFiles();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(paths_of(pasted), (std::vector<std::wstring>{wide_text(folder.file("f001.dat")),
                                                            wide_text(folder.file("f002.dat")),
                                                            wide_text(folder.file("f003.dat"))}));
    GlobalFree(pasted);
    // A copy is marked with the copy effect, so a paste elsewhere leaves the sources in place.
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE idlists = GetClipboardData(shell_idlist_format());
    ASSERT_NE(idlists, nullptr);
    // The shell ID list block starts with its item count, so 3 shows that all three items went in
    // this form as well.
    EXPECT_EQ(*static_cast<const UINT*>(GlobalLock(idlists)), 3u);
    GlobalUnlock(idlists);
    // The clipboard is closed again before the paste, since only one window can hold it open at a
    // time.
    CloseClipboard();

    OpenFolder(view, {.path = wide_text(other.path()).c_str()}, OPEN_BY_PATH);
    command(IDM_PASTE);
    // Only the three copied files arrive in the other folder; f000 and f004 do not.
    for (const char* name : {"f001.dat", "f002.dat", "f003.dat"}) EXPECT_TRUE(exists(other.file(name))) << name;
    EXPECT_FALSE(exists(other.file("f000.dat")));
    EXPECT_FALSE(exists(other.file("f004.dat")));
}

TEST_F(Selection, NamesOutsideTheCodePageTravelExactlyInASet) {
    // Hangul and an accented letter: code page 932 holds neither.
    const std::wstring exotic = L"\uD55C\uAE00 \u00E9t\u00E9.dat";
    const std::wstring exotic_path = wide_text(folder.path()) + L"\\" + exotic;
    // The wide call is used because these names have no form in the code page, and CREATE_NEW
    // fails if the file already exists.
    HANDLE file = CreateFileW(exotic_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    make_file("plain.dat", 10);
    TempDir other;
    start();
    set_view_client(420, 400);
    command(IDM_SELECT_ALL);
    ASSERT_EQ(selection_count(state), 2);
    // A cut puts both paths on the clipboard marked for a move, so after the paste the exotic file
    // must be gone from its first folder.
    command(IDM_CUT);
    HGLOBAL cut = ClipboardGetFiles();
    ASSERT_NE(cut, nullptr);
    // The wide list must hold the exotic name unchanged. After sorting, plain.dat comes first,
    // because 'p' sorts before the Hangul letters.
    EXPECT_EQ(paths_of(cut), (std::vector<std::wstring>{wide_text(folder.file("plain.dat")), exotic_path}));
    GlobalFree(cut);
    OpenFolder(view, {.path = wide_text(other.path()).c_str()}, OPEN_BY_PATH);
    command(IDM_PASTE);
    EXPECT_NE(GetFileAttributesW((wide_text(other.path()) + L"\\" + exotic).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(exists(other.file("plain.dat")));
    EXPECT_EQ(GetFileAttributesW(exotic_path.c_str()), INVALID_FILE_ATTRIBUTES) << "moved";
}

TEST_F(Selection, ADragOffersEverySelectedFile) {
    make_files(5);
    start();
    set_view_client(420, 400);
    click(2);
    click(4, MK_CONTROL);
    // The view fills request.data with a block in the requested format. The test owns each block
    // and frees it.
    DataRequest request{nullptr};
    SendMessageA(view, UM_DRAGSOURCE, CF_HDROP, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.data, nullptr);
    // Positions 2 and 4 are f001 and f003. The CF_HDROP block is read back into the null-separated
    // list that paths_of walks.
    HGLOBAL list = ReadDropFiles(request.data);
    GlobalFree(request.data);
    EXPECT_EQ(paths_of(list),
              (std::vector<std::wstring>{wide_text(folder.file("f001.dat")), wide_text(folder.file("f003.dat"))}));
    GlobalFree(list);
    // Cleared so that the second request's result cannot be mistaken for the block already freed.
    request.data = nullptr;
    SendMessageA(view, UM_DRAGSOURCE, shell_idlist_format(), reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.data, nullptr);
    // Two ID lists, one for each selected file.
    EXPECT_EQ(*static_cast<const UINT*>(GlobalLock(request.data)), 2u);
    GlobalUnlock(request.data);
    GlobalFree(request.data);
}

TEST_F(Selection, RenameActsOnTheCurrentItemAloneAndWithNothingSelectedNotAtAll) {
    make_files(5);
    start();
    set_view_client(420, 400);
    click(1);
    click(3, MK_SHIFT);
    std::vector<std::string> proposed;
    // Each call answers the rename dialog by recording the name it offers and then cancelling. If
    // no dialog comes, nothing is recorded.
    auto rename = [&] {
        ModalAnswer answer([&](HWND dialog) {
            proposed.push_back(ModalAnswer::text_of(dialog, 1002));
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        command(IDM_RENAME);
    };
    rename();
    // The set is 1 to 3 with the focus on 3, so the dialog offers the current item's name,
    // f002.dat, and not the first name in the set.
    EXPECT_EQ(proposed, std::vector<std::string>{"f002.dat"});
    // Ctrl+clicking all three away empties the set.
    click(3, MK_CONTROL);
    click(2, MK_CONTROL);
    click(1, MK_CONTROL);
    ASSERT_EQ(selection_count(state), 0);
    rename();
    EXPECT_EQ(proposed.size(), 1u) << "nothing selected: no dialog";
}

TEST_F(Selection, OpenAsksOnceForSeveralFilesAndRefusesTooMany) {
    make_files(20);
    start();
    set_view_client(420, 400);
    click(2);
    click(3, MK_SHIFT);
    std::string text;
    int boxes = 0;
    {
        ModalAnswer answer([&](HWND box) {
            ++boxes;
            text = ModalAnswer::text_of(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        });
        command(IDM_OPEN);
    }
    EXPECT_EQ(boxes, 1);
    // The two selected files bring a single question rather than one box per file.
    EXPECT_EQ(text, ansi("2 個のファイルを開いてもよろしいですか？"));
    // Twenty are selected now, more than the 16 the refusal names. The box is answered with OK but
    // must be the refusal, not the question.
    command(IDM_SELECT_ALL);
    {
        ModalAnswer answer([&](HWND box) {
            ++boxes;
            text = ModalAnswer::text_of(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        command(IDM_OPEN);
    }
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(text, ansi("一度に開けるのは 16 個までです。"));
}

TEST_F(Selection, TheSetSurvivesARefreshASortAndANewBox) {
    for (const char* name : {"a.dat", "b.dat", "c.dat", "d.dat"}) make_file(name, 1000);
    start();
    set_view_client(420, 400);
    // Items are picked by name, since their positions move during the steps below.
    click(item_index(state, named("a.dat")));
    click(item_index(state, named("b.dat")), MK_CONTROL);
    click(item_index(state, named("d.dat")), MK_CONTROL);
    ASSERT_EQ(selection_count(state), 3);
    // One of them goes, a new file comes, another grows.
    ASSERT_TRUE(DeleteFileA(folder.file("b.dat").c_str()));
    make_file("new.dat", 10);
    make_file("d.dat", 5000);
    // After the refresh, a and d keep their marks, b is gone, and the new file comes in
    // unselected. The status line counts d's new size: 1000 plus 5000 bytes show as 6KB.
    OnFolderChanged(view);
    ASSERT_NE(named("new.dat"), nullptr);
    EXPECT_TRUE(item_selected(state, named("a.dat")));
    EXPECT_TRUE(item_selected(state, named("d.dat")));
    EXPECT_FALSE(item_selected(state, named("c.dat")));
    EXPECT_FALSE(item_selected(state, named("new.dat")));
    EXPECT_EQ(selection_count(state), 2);
    EXPECT_EQ(status_text(), ansi("2 個選択, 6KB"));

    // The whole set gone, the focus elsewhere: the current item is selected again.
    click(item_index(state, named("c.dat")));
    click(item_index(state, named("new.dat")), MK_CONTROL);
    // Moving the focus left from new.dat lands on d.dat, outside the set; this is checked before
    // the files are deleted.
    command(IDM_FOCUS_LEFT);
    ASSERT_EQ(state->currentItem, named("d.dat"));
    ASSERT_TRUE(DeleteFileA(folder.file("c.dat").c_str()));
    ASSERT_TRUE(DeleteFileA(folder.file("new.dat").c_str()));
    // With every selected item gone the set would be empty, so the current item, d.dat, is
    // selected alone instead.
    OnFolderChanged(view);
    EXPECT_EQ(selection_count(state), 1);
    EXPECT_TRUE(item_selected(state, named("d.dat")));
    // a and d form the set again before new.dat reappears, so the sort has a set of two to carry.
    click(item_index(state, named("a.dat")));
    click(item_index(state, named("d.dat")), MK_CONTROL);
    make_file("new.dat", 10);
    OnFolderChanged(view);

    command(IDM_SORT_NAME);  // descending now
    EXPECT_EQ(std::string(item(1)->name), "new.dat");
    EXPECT_EQ(selection_count(state), 2);
    EXPECT_TRUE(item_selected(state, named("a.dat")));
    // A new icon size rebuilds the box. The set and its status line must come through unchanged.
    command(IDM_ICON_64);
    EXPECT_EQ(selection_count(state), 2);
    EXPECT_TRUE(item_selected(state, named("d.dat")));
    EXPECT_EQ(status_text(), ansi("2 個選択, 6KB"));
}

}  // namespace
