// The file manager's commands in the real main window: names of new folders
// and shortcuts, rename, delete with its question, the drop menu's rules and
// the background menu. Modal windows are answered from a thread timer.
#include "gui_fixture.h"

#include <cstring>

#include "cache/thumbnail_cache.h"
#include "pictures/resampler.h"
#include "shell/file_operations.h"
#include "shell/name_dialogs.h"
#include "shell/shortcut.h"
#include "support/modal_answer.h"
#include "view/command_ids.h"
#include "view/view_commands.h"
#include "view/view_drag_drop.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_input.h"

namespace {

// Texts as the string table holds them, in code page 932.
const std::string kNewFolder = "\x90\x56\x82\xb5\x82\xa2\xcc\xab\xd9\xc0\xde";  // 新しいﾌｫﾙﾀﾞ
// Shortcut names are built from the target's whole file name, then any (n) number, then this
// suffix, then .lnk, as the shortcut test below expects.
const std::string kShortcutSuffix =
    "\x82\xd6\x82\xcc\x83\x56\x83\x87\x81\x5b\x83\x67\x83\x4a\x83\x62\x83\x67";  // へのショートカット

// The name and shortcut helpers take folder paths that end in a separator and append a name
// straight after it, so C:\t is passed on as C:\t\.
std::string with_backslash(const std::string& path) { return path + "\\"; }

// Any attributes at all, of a file or a folder, count as present; only a failed look-up counts as
// absent, so a path that cannot be reached also reads as missing.
bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The paths followed by the list's end, in UTF-16.
std::wstring path_list(std::initializer_list<std::string> paths) {
    std::wstring list;
    // Each path gets its own terminating zero inside the wide string, which keeps embedded zeros
    // because it is built with operator+.
    for (const std::string& path : paths) list += wide_text(path) + L'\0';
    // One more zero ends the list: for {"a","b"} the units are a, 0, b, 0, 0.
    return list + L'\0';
}

// Wraps the list in the moveable global block that UM_DROPFILES is sent with below; the test hands
// the block to the view and does not free it itself.
HGLOBAL global_path_list(std::initializer_list<std::string> paths) {
    std::wstring list = path_list(paths);
    // The size counts every unit of the wide string, both closing zeros included, because
    // std::wstring::size counts embedded zeros.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, list.size() * sizeof(WCHAR));
    std::memcpy(GlobalLock(block), list.data(), list.size() * sizeof(WCHAR));
    // The block is unlocked before its handle is passed on, so the receiver can lock it again.
    GlobalUnlock(block);
    return block;
}

class FileCommands : public GuiTest {};

}  // namespace

// The plain default name is proposed while it is free; a numbered name is proposed only once the
// plain one is taken.
TEST_F(FileCommands, NewFolderNamesCountUpFromTwo) {
    start();
    const std::wstring folder = wide_text(with_backslash(this->folder.path()));
    WCHAR name[MAX_PATH];
    // The proposed name is written into name, a buffer of MAX_PATH units; true means a name was
    // found.
    ASSERT_TRUE(new_folder_default_name(folder.c_str(), name));
    EXPECT_EQ(name, wide_text(kNewFolder));
    make_folder(kNewFolder + "(2)");
    ASSERT_TRUE(new_folder_default_name(folder.c_str(), name));
    EXPECT_EQ(name, wide_text(kNewFolder)) << "(2) alone leaves the plain name free";
    // With both the plain name and (2) taken, the search goes on to (3).
    make_folder(kNewFolder);
    ASSERT_TRUE(new_folder_default_name(folder.c_str(), name));
    EXPECT_EQ(name, wide_text(kNewFolder + "(3)"));
}

TEST_F(FileCommands, NewFolderDialogCreatesTheProposedNameAndCancelChangesNothing) {
    start();
    {
        // The answer runs while new_folder_dialog blocks in its modal loop; Cancel makes it return
        // 0 and create nothing.
        ModalAnswer answer([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(new_folder_dialog(main, wide_text(folder.path()).c_str(), 10, 10), 0);
    }
    EXPECT_FALSE(exists(folder.file(kNewFolder)));
    std::string shown;
    {
        ModalAnswer answer([&](HWND dialog) {
            // The field's text is read before OK, so the test sees the name the dialog proposed
            // for an empty folder.
            shown = ModalAnswer::text_of(dialog, 1008);
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(new_folder_dialog(main, wide_text(folder.path()).c_str(), 10, 10), 1);
    }
    EXPECT_EQ(shown, kNewFolder);
    EXPECT_TRUE(exists(folder.file(kNewFolder)));
}

TEST_F(FileCommands, ShortcutsAreNumberedBeforeTheSuffixAndPointAtTheirTarget) {
    make_file("a.jpg", 10);
    start();
    const std::string target = folder.file("a.jpg");
    const std::string destination = with_backslash(make_folder("links"));
    const std::wstring list = path_list({target});
    // The same target is linked into the same folder three times: the first name is plain, then
    // (2) and (3) are placed after the whole file name, extension included, and before the suffix.
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(shortcuts_create(wide_text(destination).c_str(), list.c_str()), 1);
    for (const std::string& name : {"a.jpg" + kShortcutSuffix + ".lnk", "a.jpg(2)" + kShortcutSuffix + ".lnk",
                                    "a.jpg(3)" + kShortcutSuffix + ".lnk"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exists(destination + name));
        // Starts empty, so a failed read compares as an empty path rather than as stray memory.
        WCHAR stored[MAX_PATH] = L"";
        WIN32_FIND_DATAW found{};
        // The find data is filled as well, but only the stored target path is checked here.
        EXPECT_TRUE(shortcut_read_target(wide_text(destination + name).c_str(), stored, &found));
        EXPECT_EQ(stored, wide_text(target));
    }
    // A name that would pass the path limit is not made.
    const std::string deep = destination + std::string(240, 'd') + "\\";
    // The destination, 240 units of folder name and the shortcut's name together pass MAX_PATH, so
    // the call returns 0 for the whole list.
    EXPECT_EQ(shortcuts_create(wide_text(deep).c_str(), list.c_str()), 0);
}

TEST_F(FileCommands, RenameKeepsAHiddenExtensionAndTakesNoOverlongName) {
    start();
    const std::string overlong(300, 'n');
    // One rename per row; new_name is the expected full name after the folder, or null where
    // rename_paths must return 0.
    struct Case {
        const char* display;
        const char* file;
        const char* typed;
        const char* new_name;  // null: refused
    } cases[] = {
        {"a.jpg", "a.jpg", "b.png", "b.png"},  // extensions shown: what was typed
        {"a", "a.jpg", "b", "b.jpg"},          // hidden: it stays
        {"a", "a.jpg", "b.png", "b.png.jpg"},  // hidden: what was typed is the rest
        {"notes", "notes", "memo", "memo"},    // no extension at all
        {"a.b", "a.b.c", "x", "x.c"},
        {"a", "a.jpg", overlong.c_str(), nullptr},
    };
    const std::wstring folder_path = wide_text(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        WCHAR old_path[MAX_PATH], new_path[MAX_PATH];
        // When the display name is shorter than the file name, the file's last extension is hidden
        // and is appended after what was typed: display a.b for a.b.c keeps .c, so typing x gives
        // x.c.
        int made = rename_paths(folder_path.c_str(), wide_text(c.display).c_str(), wide_text(c.file).c_str(),
                                wide_text(c.typed).c_str(), old_path, new_path, MAX_PATH);
        // Only the 300-unit name is refused here, because the folder, a separator and that name
        // cannot fit a MAX_PATH buffer.
        if (!c.new_name) {
            EXPECT_EQ(made, 0);
            continue;
        }
        ASSERT_EQ(made, 1);
        EXPECT_EQ(old_path, wide_text(folder.file(c.file)));
        EXPECT_EQ(new_path, wide_text(folder.file(c.new_name)));
    }
    // A long folder makes long paths (the rename reaches them through their
    // \\?\ form); only a path that would not fit the buffers is refused.
    std::vector<WCHAR> old_path(kMaxPathUnits), new_path(kMaxPathUnits);
    const std::wstring long_folder = L"C:\\" + std::wstring(250, L'f');
    ASSERT_EQ(rename_paths(long_folder.c_str(), L"a", L"a.jpg", L"bbbbbbbbbb", old_path.data(), new_path.data(),
                           kMaxPathUnits),
              1);
    EXPECT_EQ(std::wstring(new_path.data()), long_folder + L"\\bbbbbbbbbb.jpg");
    // The same rename with MAX_PATH buffers is refused, because 269 units do not fit in 260.
    EXPECT_EQ(rename_paths(long_folder.c_str(), L"a", L"a.jpg", L"bbbbbbbbbb", old_path.data(), new_path.data(),
                           MAX_PATH),
              0);
}

TEST_F(FileCommands, F2RenamesTheFileOnDisk) {
    make_file("old.dat", 10);
    start();
    // IDM_RENAME acts on the current item, so the item is made current before the command.
    SetCurrentItem(view, item(1));
    {
        ModalAnswer answer([](HWND dialog) {
            // The new name is typed into the dialog's edit field before OK, while command blocks
            // in the dialog's modal loop.
            SetDlgItemTextA(dialog, 1002, "new.dat");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        command(IDM_RENAME);
    }
    EXPECT_TRUE(exists(folder.file("new.dat")));
    EXPECT_FALSE(exists(folder.file("old.dat")));
}

TEST_F(FileCommands, DeleteAsksWithTheNameAndRecyclesOnlyOnOk) {
    make_file("gone.dat", 10);
    make_file("keep.dat", 10);
    start();
    // The trash folder is made so the recycle bin has a place to put the file; the check after the
    // second delete looks for gone.dat in it.
    CreateDirectoryA(trash_folder().c_str(), nullptr);
    // Items are matched by display name; the current item decides which file the delete asks
    // about.
    for (FolderItem* it : items())
        if (std::string(it->name) == "keep.dat") SetCurrentItem(view, it);
    std::string text, caption;
    {
        ModalAnswer answer([&](HWND box) {
            // The message text and the caption are read before Cancel, because the box is gone
            // once it is answered.
            text = ModalAnswer::text_of(box, 0xFFFF);
            caption = ModalAnswer::text_of(box, -1);
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        });
        command(IDM_DELETE);
    }
    // 'keep.dat'をごみ箱に移してもよろしいですか？ / ファイルの削除の確認
    EXPECT_EQ(text, "'keep.dat'\x82\xf0\x82\xb2\x82\xdd\x94\xa0\x82\xc9\x88\xda\x82\xb5\x82\xc4\x82\xe0\x82\xe6"
                    "\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48");
    EXPECT_EQ(caption, "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x8d\xed\x8f\x9c\x82\xcc\x8a\x6d\x94\x46");
    // After Cancel the file stays where it was.
    EXPECT_TRUE(exists(folder.file("keep.dat")));

    for (FolderItem* it : items())
        if (std::string(it->name) == "gone.dat") SetCurrentItem(view, it);
    {
        ModalAnswer answer([](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); });
        command(IDM_DELETE);
    }
    // OK on the same question moves the file away from the shown folder and into the trash folder.
    EXPECT_FALSE(exists(folder.file("gone.dat")));
    // Relies on Wine's recycle bin being the XDG trash, which setup creates.
    EXPECT_TRUE(exists(trash_folder() + "\\gone.dat"));

    // Shift+Delete: the other question, and the file is gone for good.
    for (FolderItem* it : items())
        if (std::string(it->name) == "keep.dat") SetCurrentItem(view, it);
    {
        ModalAnswer answer([&](HWND box) {
            text = ModalAnswer::text_of(box, 0xFFFF);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        // IDM_DELETE_NOW asks a different question, and OK removes the file without the trash.
        command(IDM_DELETE_NOW);
    }
    // The question opens with the quoted name: 'keep.dat' is exactly 10 units.
    EXPECT_EQ(text.substr(0, 10), "'keep.dat'");
    EXPECT_NE(text.find("\x8d\xed\x8f\x9c"), std::string::npos);  // 削除
    EXPECT_FALSE(exists(folder.file("keep.dat")));
}

TEST_F(FileCommands, DroppedFilesFollowTheTargetsKind) {
    make_file("a.dat", 10);
    make_file("b c.dat", 10);
    make_file("tool.exe", 10);
    make_file("plain.txt", 10);
    const std::string sub = make_folder("sub");
    TempDir source;
    ASSERT_TRUE(write_file_bytes(source.file("in.dat"), Bytes(5, 1)));
    start();
    // Matches by file_name, unlike the other tests here, which match by display name.
    auto find = [&](const char* name) {
        for (FolderItem* it : items())
            if (std::string(it->file_name) == name) return it;
        // Both returns must have one type for the lambda's deduced return type, so the null is
        // cast.
        return static_cast<FolderItem*>(nullptr);
    };
    WCHAR target[MAX_PATH];
    // A null item stands for the shown folder itself, whose path is the target.
    EXPECT_EQ(ClassifyDropTarget(state, nullptr, target), DROP_FOLDER);
    EXPECT_EQ(target, wide_text(folder.path()));
    EXPECT_EQ(ClassifyDropTarget(state, find("sub"), target), DROP_FOLDER);
    EXPECT_EQ(target, wide_text(sub));
    // A program is a drop target of its own kind, and its own path becomes the target.
    EXPECT_EQ(ClassifyDropTarget(state, find("tool.exe"), target), DROP_PROGRAM);
    EXPECT_EQ(target, wide_text(folder.file("tool.exe")));
    // The target buffer is not checked for DROP_OTHER.
    EXPECT_EQ(ClassifyDropTarget(state, find("plain.txt"), target), DROP_OTHER);

    // Left-button drop on a folder item: copied without a menu (the
    // clipboard holds no cut).
    OpenClipboard(nullptr);
    // With the clipboard emptied no cut is pending, so a left-button drop on a folder copies
    // without asking.
    EmptyClipboard();
    CloseClipboard();
    // rightDrag and dropHoverItem are the state the drop handler reads: which button dragged and
    // the item under the cursor.
    state->rightDrag = 0;
    state->dropHoverItem = find("sub");
    // in.dat is still in the source afterwards, which shows a copy rather than a move.
    SendMessageA(view, UM_DROPFILES, 0, reinterpret_cast<LPARAM>(global_path_list({source.file("in.dat")})));
    EXPECT_TRUE(exists(sub + "\\in.dat"));
    EXPECT_TRUE(exists(source.file("in.dat")));
    // The hover item is cleared once the drop has been handled.
    EXPECT_EQ(state->dropHoverItem, nullptr);

    // Right-button drop: the menu of move, copy, shortcut and cancel.
    state->rightDrag = 1;
    // With the right button the drop opens a menu instead of copying at once.
    state->dropHoverItem = find("sub");
    int entries = 0;
    {
        ModalAnswer answer([&](HWND menu_window) {
            // The menu is read through the popup window's MN_GETHMENU, and EndMenu closes it
            // without choosing, so nothing is copied or moved by this drop.
            HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menu_window, MN_GETHMENU, 0, 0));
            entries = GetMenuItemCount(menu);
            EndMenu();
        });
        SendMessageA(view, UM_DROPFILES, 0, reinterpret_cast<LPARAM>(global_path_list({source.file("in.dat")})));
    }
    EXPECT_EQ(entries, 5);  // move, copy, shortcut, separator, cancel

    // On an ordinary file nothing happens.
    state->rightDrag = 0;
    // Dropping on an item that is neither a folder nor a program leaves the shown folder without a
    // copy.
    state->dropHoverItem = find("plain.txt");
    SendMessageA(view, UM_DROPFILES, 0, reinterpret_cast<LPARAM>(global_path_list({source.file("in.dat")})));
    EXPECT_FALSE(exists(folder.file("in.dat")));
}

TEST_F(FileCommands, OpenWithQuotesEveryNameAndTakesOnlyWholeNames) {
    WCHAR parameters[MAX_PATH];
    // A batch file's interpreter would run what follows a bare '&'.
    std::wstring list = path_list({"C:\\p\\a.jpg", "C:\\p\\b c.jpg", "C:\\p\\x&calc.jpg"});
    // The return value is the number of names taken into the parameters.
    EXPECT_EQ(open_with_parameters(list.c_str(), parameters), 3);
    // Only the file names are passed, without their folder, and each is quoted, so the & stays
    // inside its quotes.
    EXPECT_EQ(std::wstring(parameters), L"\"a.jpg\" \"b c.jpg\" \"x&calc.jpg\"");
    // Each quoted name takes 202 units, and a second one with its space would bring the total to
    // 405, past MAX_PATH.
    std::string long_name(200, 'x');
    list = path_list({"C:\\p\\" + long_name, "C:\\p\\" + long_name, "C:\\p\\e.jpg"});
    // The list stops at the first name that does not fit: e.jpg would fit but is not taken, and no
    // name is cut short.
    EXPECT_EQ(open_with_parameters(list.c_str(), parameters), 1);
    EXPECT_EQ(std::wstring(parameters), L"\"" + wide_text(long_name) + L"\"");
}

TEST_F(FileCommands, BackgroundMenuOutsideTheFileSystemHoldsOnlyProperties) {
    start_with_ini("[window]\r\nFolderSpecial=17\r\nCheckFolder=0\r\n");  // My Computer
    int entries = -1;
    {
        // The popup's menu is counted and then closed with EndMenu, so no entry is carried out.
        ModalAnswer answer([&](HWND menu_window) {
            HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menu_window, MN_GETHMENU, 0, 0));
            entries = GetMenuItemCount(menu);
            EndMenu();
        });
        ShowBackgroundMenu(view);
    }
    // Outside the file system the menu has a single entry.
    EXPECT_EQ(entries, 1);
    // The main window is closed and started again with the default settings, which show the test's
    // own folder.
    close_main();
    start();
    {
        ModalAnswer answer([&](HWND menu_window) {
            HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menu_window, MN_GETHMENU, 0, 0));
            entries = GetMenuItemCount(menu);
            EndMenu();
        });
        ShowBackgroundMenu(view);
    }
    EXPECT_EQ(entries, 3);  // new folder, separator, properties
}

// The cache keeps no rows of files Korvane deleted or renamed, nor of files
// a listing no longer finds; a file whose deletion was cancelled keeps its own.
TEST_F(FileCommands, DeletedAndRenamedFilesLeaveTheCache) {
    make_file("gone.dat", 10);
    make_file("old.dat", 10);
    make_file("keep.dat", 10);
    TempDir cache_folder;
    // The cache is opened before start, so the view's listing and its file commands work on this
    // cache.
    thumbnail_cache = thumbnail_cache_open({wide_text(cache_folder.file("thumbs.db"))}, 1 << 20);
    ASSERT_NE(thumbnail_cache, nullptr);
    // Store and look-up build the same key, so the rows differ only in their path.
    auto key_of = [](const std::wstring& path) { return ThumbnailKey{path.c_str(), 10, 1, 32, 32, 1}; };
    auto cached = [&](const std::string& name) {
        const std::wstring path = wide_text(folder.file(name));
        ThumbnailResult found{};
        if (!thumbnail_cache_look_up(thumbnail_cache, key_of(path), &found)) return false;
        // A found bitmap belongs to the caller and is deleted here.
        DeleteObject(found.bitmap);
        return true;
    };
    // vanished.dat is never created on disk; only its cache row exists.
    for (const char* name : {"gone.dat", "old.dat", "keep.dat", "vanished.dat"}) {
        const std::wstring path = wide_text(folder.file(name));
        // The test deletes its own bitmap right after storing it.
        ThumbnailResult made{32, 32, make_dib32(32, 32, nullptr)};
        thumbnail_cache_store(thumbnail_cache, key_of(path), made);
        DeleteObject(made.bitmap);
    }
    thumbnail_cache_flush(thumbnail_cache);
    // The row of vanished.dat is there before start, so its absence afterwards comes from the
    // listing not finding the file.
    ASSERT_TRUE(cached("vanished.dat"));
    start();
    thumbnail_cache_flush(thumbnail_cache);
    EXPECT_FALSE(cached("vanished.dat"));
    // A file the listing finds keeps its row.
    EXPECT_TRUE(cached("gone.dat"));
    auto make_current = [&](const char* name) {
        for (FolderItem* it : items())
            if (std::string(it->name) == name) SetCurrentItem(view, it);
    };
    make_current("gone.dat");
    {
        ModalAnswer answer([](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); });
        // OK to the delete-now question removes the file and its row.
        command(IDM_DELETE_NOW);
    }
    make_current("keep.dat");
    {
        ModalAnswer answer([](HWND box) { PostMessageA(box, WM_COMMAND, IDCANCEL, 0); });
        // A cancelled delete leaves both the file and its row.
        command(IDM_DELETE_NOW);
    }
    make_current("old.dat");
    {
        ModalAnswer answer([](HWND dialog) {
            SetDlgItemTextA(dialog, 1002, "new.dat");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        command(IDM_RENAME);
    }
    ASSERT_TRUE(exists(folder.file("new.dat")));
    thumbnail_cache_flush(thumbnail_cache);
    // Rows of the deleted and the renamed files are gone after their commands.
    EXPECT_FALSE(cached("gone.dat"));
    EXPECT_FALSE(cached("old.dat"));
    EXPECT_TRUE(cached("keep.dat"));
    // The cache is closed, and the shared pointer is set to null so that no later code reaches the
    // closed cache.
    thumbnail_cache_close(thumbnail_cache);
    thumbnail_cache = nullptr;
}
