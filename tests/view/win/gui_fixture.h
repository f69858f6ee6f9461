// A real main window over a temporary folder, for the in-process GUI tests
// of the view and the frame. The INI the program reads and writes beside its
// executable is written by the test first and removed afterwards.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "folder/folder_listing.h"
#include "settings/settings.h"
#include "shell/code_page_text.h"
#include "support/test_support.h"
#include "view/cell_painting.h"
#include "view/file_view.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_scroll.h"

inline std::string ini_path() {
    char path[MAX_PATH] = "";
    settings_ini_path(path);
    return path;
}

inline std::string read_text_file(const std::string& path) {
    Bytes bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Where Wine's recycle bin keeps the files it takes (the desktop's shared
// trash), as a Windows path.
inline std::string trash_folder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string unix = data ? std::string(data) : std::string(home ? home : "/root") + "/.local/share";
    std::string path = "Z:" + unix + "/Trash/files";
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Runs the thread's queued messages the way the program's loop does.
inline void pump(HWND mainWindow, HACCEL accelerators = nullptr) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        if (accelerators) DispatchThreadMessage(mainWindow, accelerators, &message);
        else {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

class GuiTest : public ::testing::Test {
protected:
    TempDir folder;
    HWND main = nullptr;
    HWND view = nullptr;
    ViewState* state = nullptr;

    // Files of the given sizes, named in order so that the folder's own
    // order is known: f000.dat, f001.dat, ...
    void make_files(int count, DWORD size = 100) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%03d.dat", i);
            make_file(name, size);
        }
    }
    void make_file(const std::string& name, DWORD size) {
        ASSERT_TRUE(write_file_bytes(folder.file(name), Bytes(size, 0x5A))) << name;
    }
    std::string make_folder(const std::string& name) {
        std::string path = folder.file(name);
        EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << name;
        return path;
    }

    // Writes the INI (the shown folder and any extra lines), loads it as
    // start-up does and creates the main window.
    void start(const std::string& extra = "", const std::string& shown = "") {
        start_with_ini("[window]\r\nFolderSpecial=-1\r\nFolder=" + (shown.empty() ? folder.path() : shown) +
                       "\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=640\r\n"
                       "WindowHeight=520\r\n" +
                       extra);
    }

    // The same with exactly this INI text.
    void start_with_ini(const std::string& ini) {
        ASSERT_TRUE(write_file_bytes(ini_path(), Bytes(ini.begin(), ini.end())));
        // As WinMain does: the view registers itself as a drop target.
        if (!oleInitialised) oleInitialised = SUCCEEDED(OleInitialize(nullptr));
        viewState = ViewState{};
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(RegisterMainWindowClass(instance));
        char shown_folder[MAX_PATH];
        settings_load(shown_folder, &viewState.specialFolder, &window_placement);
        wide_from_code_page(shown_folder, viewState.folderPath, kMaxPathUnits);
        main = CreateMainWindow(instance, window_placement);
        ASSERT_NE(main, nullptr);
        ApplyWindowPlacement(main, &window_placement);
        ShowWindow(main, int(window_placement.showCmd));
        UpdateWindow(main);
        view = frame.viewWindow;
        state = view_state_of(view);
        ASSERT_NE(state, nullptr);
        pump(main);
    }

    // Sizes the view so that its client area is width x height, scroll bar
    // included or not as the range asks.
    void set_view_client(int width, int height) {
        for (int round = 0; round < 3; ++round) {
            RECT window{}, client{};
            GetWindowRect(view, &window);
            GetClientRect(view, &client);
            int extraWidth = (window.right - window.left) - client.right;
            int extraHeight = (window.bottom - window.top) - client.bottom;
            MoveWindow(view, 0, 0, width + extraWidth, height + extraHeight, TRUE);
        }
        RECT client{};
        GetClientRect(view, &client);
        ASSERT_EQ(client.right, width);
        ASSERT_EQ(client.bottom, height);
        pump(main);
    }

    void close_main() {
        if (main) DestroyWindow(main);
        main = nullptr;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void TearDown() override {
        close_main();
        DeleteFileA(ini_path().c_str());
        if (oleInitialised) OleUninitialize();
        oleInitialised = false;
    }
    bool oleInitialised = false;

    void command(int id) { SendMessageA(main, WM_COMMAND, id, 0); }

    // The items with their shown names, which the listing leaves to be asked.
    std::vector<FolderItem*> items() const {
        std::vector<FolderItem*> list;
        for (PtrNode* node = state->listing->items->next; node; node = node->next) {
            auto* it = static_cast<FolderItem*>(node->data);
            item_name_fill(state->listing->folder, it);
            list.push_back(it);
        }
        return list;
    }
    FolderItem* item(int index) const {  // 1-based
        PtrNode* node = ptrlist_at(state->listing->items, index);
        auto* it = node ? static_cast<FolderItem*>(node->data) : nullptr;
        item_name_fill(state->listing->folder, it);
        return it;
    }
    int current_index() const {
        return state->currentItem ? ptrlist_index_of(state->listing->items, state->currentItem) : 0;
    }
    int top_row() const { return view_top_row(view); }
    SCROLLINFO scroll() const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(view, SB_VERT, &info);
        return info;
    }
    std::string status_text() const {
        char text[512] = "";
        GetWindowTextA(frame.statusBar, text, sizeof text);
        return text;
    }
    std::string title() const {
        char text[512] = "";
        GetWindowTextA(main, text, sizeof text);
        return text;
    }
    // Client point inside the cell of a 1-based index.
    POINT cell_point(int index, int dx = 5, int dy = 5) const {
        int x = 0, y = 0;
        CellOrigin(view, index, &x, &y);
        return POINT{x + dx, y + dy};
    }
    static LPARAM point_param(POINT p) { return MAKELPARAM(p.x, p.y); }
};
