// Files whose names code page 932 cannot hold (한.bmp) or holds only as a
// look-alike (ä.bmp, shown by the system's best fit as a.bmp) beside the
// neighbours those forms would name: every command reaches the item's own
// file and only it, and the names are shown as they are.
#include "gui_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/picture_window.h"
#include "folder/thumbnail_worker.h"
#include "pictures/picture_loader.h"
#include "support/bmp_file.h"
#include "support/modal_answer.h"
#include "transfer/clipboard.h"
#include "transfer/path_list.h"
#include "view/command_ids.h"
#include "view/view_drag_drop.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

namespace {

const std::wstring kKorean = L"\uD55C.bmp";    // 한.bmp: no code page form at all
const std::wstring kUmlaut = L"\u00E4.bmp";    // ä.bmp: best fit makes it a.bmp
const std::wstring kRenamed = L"\uC0C8.bmp";   // 새.bmp
const std::wstring kFolder = L"\uD3F4\uB354";  // 폴더

// A wide attribute query, so the file is looked up by its true name.
bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// CREATE_ALWAYS replaces an existing file, so write_pictures can rewrite the whole set. The result
// is true only when every byte was written.
bool write_wide(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) { return folder + L"\\" + name; }

// The pixels of a bitmap, top row first.
std::vector<DWORD> pixels_of(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return {};
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks GetDIBits for top-down rows, matching the order the caller reads them
    // in.
    format.bmiHeader.biHeight = -info.bmHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    // One 32-bit value per pixel, so the 10 x 8 picture gives 80 entries.
    std::vector<DWORD> pixels(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return pixels;
}

// A window's own text: asking an ANSI window by message would bring it
// through the code page.
std::wstring window_text(HWND window) {
    // Text beyond 1024 characters is cut off.
    WCHAR text[1024] = L"";
    InternalGetWindowText(window, text, 1024);
    return text;
}

// a.bmp, b.bmp, 한.bmp and ä.bmp: four pictures of four widths, so that a
// thumbnail or a picture window shows whose file was read.
class ExactNames : public GuiTest {
protected:
    std::wstring dir = wide_text(folder.path());
    // The widths differ, so thumbnail.width and the picture window's size tell whose file was
    // read.
    const std::vector<std::pair<std::wstring, int>> pictures{{L"a.bmp", 10}, {L"b.bmp", 20}, {kKorean, 30}, {kUmlaut, 40}};

    void SetUp() override { write_pictures(); }
    // Rewrites all four files, which puts a deleted picture back before the next delete round.
    void write_pictures() {
        for (const auto& [name, width] : pictures)
            ASSERT_TRUE(write_wide(joined(dir, name), solid_bmp(width, 8, BYTE(width), 100, 200)));
    }
    void start_showing() {
        start("[size]\r\nIconSizeX=64\r\nIconSizeY=64\r\n");
        // Waits for the thumbnail worker to finish, so each item's thumbnail is there before a
        // test checks it.
        ASSERT_TRUE(pump_until([this] { return !thumbs_running(state->worker); }));
    }
    // Pumps the main window's messages, then checks, sleeping 10 ms between rounds. It gives up
    // after 1000 rounds, about 10 s.
    bool pump_until(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            pump(main);
            if (done()) return true;
            Sleep(10);
        }
        return false;
    }
    // Matches by the full wide path and skips items without a path. Returns nullptr when none
    // matches.
    FolderItem* find(const std::wstring& path) {
        for (FolderItem* it : items())
            if (it->path && path == it->path) return it;
        return nullptr;
    }
    void make_current(const std::wstring& name) {
        FolderItem* it = find(joined(dir, name));
        ASSERT_NE(it, nullptr);
        SetCurrentItem(view, it);
    }
    // The names the folder holds now, in any order.
    std::vector<std::wstring> names_in(const std::wstring& folder_path) {
        // Directories are skipped and the names are sorted, so the result compares directly with
        // all_but.
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(joined(folder_path, L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::wstring> all_but(const std::wstring& gone) {
        std::vector<std::wstring> names;
        // Sorted the same way as names_in, so a single EXPECT_EQ checks the folder regardless of
        // the order the search returns.
        for (const auto& picture : pictures)
            if (picture.first != gone) names.push_back(picture.first);
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(ExactNames, EveryItemIsItsOwnFileShownByItsTrueName) {
    start_showing();
    // Exactly four items means no look-alike name merged two files into one item or listed one
    // file twice.
    ASSERT_EQ(items().size(), pictures.size());
    for (const auto& [name, width] : pictures) {
        SCOPED_TRACE(code_page_text(name));
        const std::wstring path = joined(dir, name);
        FolderItem* it = find(path);
        ASSERT_NE(it, nullptr);
        // Only the first character is compared, because that is the one the code page changes. The
        // rest, ".bmp", is shared by all.
        EXPECT_EQ(std::wstring(it->wide_name).substr(0, 1), name.substr(0, 1));
        EXPECT_EQ(it->thumbnail.width, width) << "the item's own picture was read";
        // Pixel for pixel what the loader makes of that file.
        ThumbnailResult own{};
        // The loader gets the same 64 x 64 box as the view. Equal pixels show the item's thumbnail
        // came from this path, not from the neighbour a look-alike name would open.
        ASSERT_EQ(make_thumbnail(path.c_str(), 64, 64, &own), 1);
        EXPECT_EQ(pixels_of(it->thumbnail.bitmap), pixels_of(own.bitmap));
        // The bitmap made here belongs to the test. The item keeps its own.
        DeleteObject(own.bitmap);
        // The status line names it as it is.
        SetCurrentItem(view, it);
        WCHAR status[1024] = L"";
        GetWindowTextW(frame.statusBar, status, 1024);  // a control of the system's, in UTF-16
        EXPECT_EQ(std::wstring(status).substr(0, 1), name.substr(0, 1));
    }
    // Never a look-alike: ä is not shown as a, and what the code page cannot
    // hold is '?'.
    FolderItem* umlaut = find(joined(dir, kUmlaut));
    ASSERT_NE(umlaut, nullptr);
    // The narrow name holds '?' where best fit would give 'a'. name_exact is 0 for ä.bmp and 1 for
    // a.bmp, which the code page holds as it is.
    EXPECT_EQ(umlaut->name[0], '?');
    EXPECT_EQ(umlaut->name_exact, 0);
    EXPECT_EQ(find(joined(dir, L"a.bmp"))->name_exact, 1);
}

TEST_F(ExactNames, DeleteTakesOnlyTheItemsOwnFile) {
    CreateDirectoryW(wide_text(trash_folder()).c_str(), nullptr);  // Wine's recycle bin
    start_showing();
    // Each name is deleted twice, to the bin and for good. Every round first restores the four
    // files and refreshes the listing.
    for (int recycle : {1, 0}) {
        for (const std::wstring& name : {kKorean, kUmlaut}) {
            SCOPED_TRACE(code_page_text(name) + (recycle ? " to the bin" : " for good"));
            write_pictures();
            command(IDM_REFRESH);
            make_current(name);
            {
                // The block ends the automatic OK answer before the folder is read.
                ModalAnswer answer([](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); });
                command(recycle ? IDM_DELETE : IDM_DELETE_NOW);
            }
            // Only the chosen file is gone. In particular, a.bmp, the look-alike of ä.bmp, is
            // still there.
            EXPECT_EQ(names_in(dir), all_but(name));
        }
    }
}

TEST_F(ExactNames, CopyAndCutCarryTheExactFileAndPasteTakesIt) {
    TempDir other;
    const std::wstring other_dir = wide_text(other.path());
    start_showing();
    make_current(kKorean);
    command(IDM_COPY);
    // A paste into another folder must create the file under its true name.
    OpenFolder(view, {.path = other_dir.c_str()}, OPEN_BY_PATH);
    command(IDM_PASTE);
    EXPECT_EQ(names_in(other_dir), std::vector<std::wstring>{kKorean});

    OpenFolder(view, {.path = dir.c_str()}, OPEN_BY_PATH);
    make_current(kUmlaut);
    // A cut followed by a paste moves the file: ä.bmp leaves dir, and a.bmp stays.
    command(IDM_CUT);
    OpenFolder(view, {.path = other_dir.c_str()}, OPEN_BY_PATH);
    command(IDM_PASTE);
    std::vector<std::wstring> expected{kKorean, kUmlaut};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(other_dir), expected);
    EXPECT_EQ(names_in(dir), all_but(kUmlaut));
}

TEST_F(ExactNames, ADragOutOffersTheExactNameAndFilesFromOtherProgramsArriveWhole) {
    start_showing();
    make_current(kKorean);
    DataRequest request{nullptr};
    // The view fills request.data with a file-drop block for CF_HDROP. ReadDropFiles turns that
    // block into a wide list, and both are freed after the check.
    SendMessageA(view, UM_DRAGSOURCE, CF_HDROP, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.data, nullptr);
    HGLOBAL list = ReadDropFiles(request.data);
    GlobalFree(request.data);
    ASSERT_NE(list, nullptr);
    // The list is double-null terminated, so the wstring takes only its first path.
    EXPECT_EQ(std::wstring(static_cast<const WCHAR*>(GlobalLock(list))), joined(dir, kKorean));
    GlobalUnlock(list);
    GlobalFree(list);

    // Another program's files, as a paste or a drop brings them in.
    TempDir source;
    const std::wstring source_dir = wide_text(source.path());
    const std::wstring incoming = L"\uD30C\uC77C.bmp";  // 파일.bmp
    ASSERT_TRUE(write_wide(joined(source_dir, incoming), solid_bmp(3, 3, 1, 1, 1)));
    // A double null ends the file list.
    const std::wstring names = joined(source_dir, incoming) + L'\0' + L'\0';
    ASSERT_TRUE(ClipboardPutFiles(names.c_str(), DROPEFFECT_COPY));
    command(IDM_PASTE);
    EXPECT_TRUE(exists(joined(dir, incoming)));
    // A paste of copied files leaves the source in place.
    EXPECT_TRUE(exists(joined(source_dir, incoming)));
}

TEST_F(ExactNames, RenameShowsTheTrueNameAndRenamesOnlyThatFile) {
    start_showing();
    // Two renames. In the second, ö.bmp also has only a look-alike in the code page.
    for (const auto& [from, to] : {std::pair{kKorean, kRenamed}, std::pair{kUmlaut, std::wstring(L"\u00F6.bmp")}}) {
        SCOPED_TRACE(code_page_text(from));
        make_current(from);
        std::wstring shown;
        {
            ModalAnswer answer([&](HWND dialog) {
                WCHAR text[MAX_PATH] = L"";
                // The name field is read with a wide call to see the name as shown, then replaced
                // by the new name before OK.
                GetDlgItemTextW(dialog, 1002, text, MAX_PATH);
                shown = text;
                SetDlgItemTextW(dialog, 1002, to.c_str());
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            });
            command(IDM_RENAME);
        }
        EXPECT_EQ(shown.substr(0, 1), from.substr(0, 1));
        EXPECT_TRUE(exists(joined(dir, to)));
        EXPECT_FALSE(exists(joined(dir, from)));
        // The neighbours survive, so the rename reached no look-alike.
        EXPECT_TRUE(exists(joined(dir, L"a.bmp")));
        EXPECT_TRUE(exists(joined(dir, L"b.bmp")));
        // Refreshes so the next make_current finds items under their current names.
        command(IDM_REFRESH);
    }
}

TEST_F(ExactNames, ThePictureWindowShowsTheItemsOwnPictureUnderItsTrueName) {
    start_showing();
    for (const auto& [name, width] : pictures) {
        SCOPED_TRACE(code_page_text(name));
        make_current(name);
        command(IDM_VIEW_PICTURE);
        ASSERT_TRUE(IsWindow(frame.pictureWindow));
        // Decoded on the window's own thread: drawn once it is in.
        int shown_width = 0, shown_height = 0;
        // Polls for up to 500 rounds of 10 ms, stopping once the size is known and the title
        // starts with the name.
        for (int round = 0; round < 500; ++round) {
            pump(main);
            if (PictureWindowPictureSize(frame.pictureWindow, &shown_width, &shown_height) &&
                window_text(frame.pictureWindow).rfind(name, 0) == 0)
                break;
            Sleep(10);
        }
        EXPECT_EQ(shown_width, width);
        // The title is the exact name followed by two spaces.
        EXPECT_EQ(window_text(frame.pictureWindow).rfind(name + L"  ", 0), 0u);
    }
    DestroyWindow(frame.pictureWindow);
}

TEST_F(ExactNames, AFolderOutsideTheCodePageOpensAndTheIniNamesItsNearestHoldableAncestor) {
    const std::wstring inner = joined(dir, kFolder);
    ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
    ASSERT_TRUE(write_wide(joined(inner, L"p.bmp"), solid_bmp(12, 6, 1, 2, 3)));
    start_showing();
    FolderItem* sub = find(inner);
    ASSERT_NE(sub, nullptr);
    SetCurrentItem(view, sub);
    // Double-clicks the folder's own cell, so it opens the way a click would open it.
    const POINT at = cell_point(ptrlist_index_of(state->listing->items, sub));
    SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, point_param(at));
    EXPECT_EQ(std::wstring(state->folderPath), inner);
    // The main title shows the folder's name in UTF-16, with no code page step.
    EXPECT_EQ(window_text(main), kFolder);
    ASSERT_EQ(items().size(), 1u);
    ASSERT_TRUE(pump_until([&] { return items()[0]->thumbnail.bitmap != nullptr; }));
    // Width 12 shows that p.bmp, inside the new folder, was read.
    EXPECT_EQ(items()[0]->thumbnail.width, 12);
    close_main();
    const std::string ini = read_text_file(ini_path());
    // Closing the window writes the ini. Its Folder entry holds folder.path(), the parent of the
    // opened folder, not the opened folder itself.
    EXPECT_NE(ini.find("Folder=" + folder.path() + "\r\n"), std::string::npos) << ini;
}
