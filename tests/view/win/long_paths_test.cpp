// Items whose paths reach and pass MAX_PATH: a folder of 246 units holds
// IMG_1234.jpg (259 units in all) and IMG_1234.jpg.xmp (263), the second of
// which a shell that keeps parsing names in MAX_PATH buffers gives back cut
// to the first. Every item is its own whole path; what the shell's file
// operations cannot take is refused with a message and touches no other
// file; rename, the picture window and thumbnails reach them whole.
#include "gui_fixture.h"

#include "app/picture_window.h"

#include "pictures/picture_loader.h"
#include "shell/message_box.h"
#include "support/bmp_file.h"
#include "support/modal_answer.h"
#include "transfer/clipboard.h"
#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_resources.h"
#include "view/view_selection.h"

namespace {

std::wstring long_form(const std::wstring& path) { return L"\\\\?\\" + path; }

bool exists(const std::wstring& path) {
    return GetFileAttributesW(long_form(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool write_long(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Removes a tree whose paths pass MAX_PATH, which the fixture's own
// clean-up does not reach.
void remove_long_tree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(long_form(path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove_long_tree(path + L"\\" + name);
            else DeleteFileW(long_form(path + L"\\" + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(long_form(path).c_str());
}

// The text of a message box: its static control, in UTF-16.
std::wstring box_text(HWND box) {
    WCHAR text[2048] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    return text;
}

class LongPaths : public GuiTest {
protected:
    std::wstring shown;  // 246 units
    std::wstring picture, sidecar;

    void SetUp() override {
        shown = wide_text(folder.path());
        for (int level = 0; shown.size() < 246; ++level) {
            shown += L"\\" + std::wstring(std::min<std::size_t>(40, 246 - shown.size() - 1), L'a' + level);
            ASSERT_TRUE(CreateDirectoryW(long_form(shown).c_str(), nullptr));
        }
        ASSERT_EQ(shown.size(), 246u);
        picture = shown + L"\\IMG_1234.jpg";
        sidecar = shown + L"\\IMG_1234.jpg.xmp";
        ASSERT_EQ(picture.size(), 259u);
        ASSERT_EQ(sidecar.size(), 263u);
        ASSERT_TRUE(write_long(picture, solid_bmp(30, 10, 1, 2, 3)));  // a BMP: readers go by content
        ASSERT_TRUE(write_long(sidecar, Bytes(100, 'x')));
        start("", code_page_text(shown));
        ASSERT_EQ(std::wstring(state->folderPath), shown);
    }
    void TearDown() override {
        GuiTest::TearDown();
        remove_long_tree(wide_text(folder.path()) + L"\\" + std::wstring(40, L'a'));
    }
    FolderItem* find(const wchar_t* name) {
        for (FolderItem* it : items())
            if (std::wstring(it->wide_name) == name) return it;
        return nullptr;
    }
    void make_current(const wchar_t* name) {
        FolderItem* it = find(name);
        ASSERT_NE(it, nullptr);
        SetCurrentItem(view, it);
    }
};

}  // namespace

TEST_F(LongPaths, EveryItemIsItsOwnWholePath) {
    ASSERT_NE(find(L"IMG_1234.jpg"), nullptr);
    ASSERT_NE(find(L"IMG_1234.jpg.xmp"), nullptr);
    EXPECT_EQ(std::wstring(find(L"IMG_1234.jpg")->path), picture);
    EXPECT_EQ(std::wstring(find(L"IMG_1234.jpg.xmp")->path), sidecar);
    // A folder past MAX_PATH is shown under its own whole path.
    const std::wstring deeper = shown + L"\\" + std::wstring(30, L'z');
    ASSERT_TRUE(CreateDirectoryW(long_form(deeper).c_str(), nullptr));
    command(IDM_REFRESH);
    FolderItem* sub = find(std::wstring(30, L'z').c_str());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(std::wstring(sub->path), deeper);
    OpenFolder(view, {.pidl = sub->pidl}, OPEN_BY_PIDL);
    EXPECT_EQ(std::wstring(state->folderPath), deeper);
}

TEST_F(LongPaths, WhatTheShellCannotTakeIsRefusedAndNoOtherFileIsTouched) {
    make_current(L"IMG_1234.jpg.xmp");
    const std::wstring expected = text_with_name(IDS_PATH_TOO_LONG, L"IMG_1234.jpg.xmp");
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(ClipboardPutFiles(L"C:\\kept.dat\0", DROPEFFECT_COPY));
    for (int id : {IDM_DELETE, IDM_DELETE_NOW, IDM_COPY, IDM_CUT}) {
        SCOPED_TRACE(id);
        std::wstring said;
        {
            ModalAnswer answer([&](HWND box) {
                said = box_text(box);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            });
            command(id);
        }
        EXPECT_EQ(said, expected);
        EXPECT_TRUE(exists(picture));
        EXPECT_TRUE(exists(sidecar));
    }
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY)) << "the clipboard keeps what it had";
}

TEST_F(LongPaths, ASetWithOnePathTooLongIsRefusedAsAWhole) {
    make_current(L"IMG_1234.jpg");
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL,
                 point_param(cell_point(item_index(state, find(L"IMG_1234.jpg.xmp")))));
    SendMessageA(view, WM_LBUTTONUP, MK_CONTROL, 0);
    ASSERT_EQ(selection_count(state), 2);
    const std::wstring expected = text_with_name(IDS_PATH_TOO_LONG, L"IMG_1234.jpg.xmp");
    ASSERT_TRUE(ClipboardPutFiles(L"C:\\kept.dat\0", DROPEFFECT_COPY));
    for (int id : {IDM_DELETE, IDM_DELETE_NOW, IDM_CUT}) {
        SCOPED_TRACE(id);
        std::vector<std::wstring> said;
        {
            ModalAnswer answer([&](HWND box) {
                said.push_back(box_text(box));
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            });
            command(id);
        }
        // The refusal alone: no question about the picture that would fit.
        EXPECT_EQ(said, std::vector<std::wstring>{expected});
        EXPECT_TRUE(exists(picture));
        EXPECT_TRUE(exists(sidecar));
    }
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY)) << "nothing of the set was cut";
}

TEST_F(LongPaths, RenameReachesTheLongItem) {
    make_current(L"IMG_1234.jpg.xmp");
    std::wstring proposed;
    {
        ModalAnswer answer([&](HWND dialog) {
            WCHAR text[MAX_PATH] = L"";
            GetDlgItemTextW(dialog, 1002, text, MAX_PATH);
            proposed = text;
            SetDlgItemTextW(dialog, 1002, L"IMG_1234.jpg.xmp.old");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        command(IDM_RENAME);
    }
    EXPECT_EQ(proposed, L"IMG_1234.jpg.xmp");
    EXPECT_TRUE(exists(sidecar + L".old"));
    EXPECT_FALSE(exists(sidecar));
    EXPECT_TRUE(exists(picture));
}

TEST_F(LongPaths, ThePictureWindowAndTheThumbnailReadTheLongFile) {
    // 263 units: cut, its path would name IMG_1234.jpg, a picture 30 wide.
    const std::wstring longer = shown + L"\\IMG_1234.jpg.bmp";
    ASSERT_TRUE(write_long(longer, solid_bmp(24, 6, 4, 5, 6)));
    command(IDM_REFRESH);
    FolderItem* it = find(L"IMG_1234.jpg.bmp");
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(std::wstring(it->path), longer);
    for (int round = 0; round < 500 && thumbs_running(state->worker); ++round) {
        pump(main);
        Sleep(10);
    }
    EXPECT_EQ(it->thumbnail.width, 24);
    SetCurrentItem(view, it);
    command(IDM_VIEW_PICTURE);
    ASSERT_TRUE(IsWindow(frame.pictureWindow));
    // Decoded on the window's own thread: drawn once it is in.
    int width = 0, height = 0;
    for (int round = 0; round < 500 && !PictureWindowPictureSize(frame.pictureWindow, &width, &height); ++round) {
        pump(main);
        Sleep(10);
    }
    EXPECT_EQ(width, 24);
    DestroyWindow(frame.pictureWindow);
}
