// The main window: layout, forwarding, the accelerator path of the message
// loop, placement and the settings it writes when it goes.
#include "../../view/win/gui_fixture.h"

#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

namespace {

using MainWindow = GuiTest;

// Resizes the main window so that its client area is width x height.
void set_client(HWND window, int width, int height) {
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MoveWindow(window, outer.left, outer.top, width + (outer.right - outer.left) - client.right,
               height + (outer.bottom - outer.top) - client.bottom, TRUE);
    GetClientRect(window, &client);
    ASSERT_EQ(client.right, width);
    ASSERT_EQ(client.bottom, height);
}

RECT child_rect(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST_F(MainWindow, LayoutPutsTheStatusBarBelowAndTheViewAboveIt) {
    make_files(3);
    start();
    set_client(main, 500, 400);
    RECT status = child_rect(main, frame.statusBar);
    RECT shown = child_rect(main, view);
    int statusHeight = status.bottom - status.top;
    EXPECT_EQ(status.bottom, 400);
    EXPECT_EQ(status.right - status.left, 500);
    // The view starts below the top bar, the rebar, and ends at the status bar.
    RECT bar = child_rect(main, frame.topBar);
    EXPECT_EQ(bar.top, 0);
    EXPECT_EQ(bar.right - bar.left, 500);
    EXPECT_GT(bar.bottom, 20);
    EXPECT_EQ(shown.top, bar.bottom);
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.right, 500);
    EXPECT_EQ(shown.bottom, 400 - statusHeight);
    // With the status bar hidden the view takes all the space.
    ShowWindow(frame.statusBar, SW_HIDE);
    set_client(main, 480, 300);
    shown = child_rect(main, view);
    EXPECT_EQ(shown.bottom, 300);
    EXPECT_EQ(shown.right, 480);
    // And with the top bar hidden too it starts at y 0.
    ShowWindow(frame.topBar, SW_HIDE);
    set_client(main, 470, 300);
    EXPECT_EQ(child_rect(main, view).top, 0);
}

TEST_F(MainWindow, AMoveToAnotherDisplayScaleTakesTheSuggestedRectangleAndLaysTheCellsOutAgain) {
    make_files(95);
    start();
    HWND toolbar = frame.toolbar;
    SetCurrentItem(view, item(25));
    RECT suggested{30, 40, 30 + 520, 40 + 460};
    SendMessageA(main, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(main, &now);
    EXPECT_TRUE(EqualRect(&now, &suggested));
    // The view fills the new client area; as after a new box, the current
    // item's row is at the top of the cells laid out again.
    RECT client{}, shown{};
    GetClientRect(main, &client);
    GetWindowRect(view, &shown);
    EXPECT_EQ(shown.right - shown.left, client.right);
    Grid grid{};
    ASSERT_TRUE(ComputeGrid(view, &grid));
    EXPECT_EQ(view_top_row(view), 24 / grid.columns);
    EXPECT_EQ(current_index(), 25);
    // At the same scale the toolbar keeps its images and stays.
    EXPECT_EQ(frame.toolbar, toolbar);
}

TEST_F(MainWindow, ForwardsCommandsAndCharactersAndAnswersMenuMessages) {
    make_file("apple.dat", 1);
    make_file("banana.dat", 1);
    start();
    SendMessageA(main, WM_CHAR, 'b', 0);
    EXPECT_STREQ(state->currentItem->name, "banana.dat");
    SendMessageA(main, WM_COMMAND, IDM_MOVE_HOME, 0);
    EXPECT_STREQ(state->currentItem->name, "apple.dat");
    DRAWITEMSTRUCT draw{};
    MEASUREITEMSTRUCT measure{};
    EXPECT_EQ(SendMessageA(main, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), 1);
    EXPECT_EQ(SendMessageA(main, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
    EXPECT_EQ(SendMessageA(main, WM_INITMENUPOPUP, 0, 0), 0);
    // The folder's name is the title; the status line describes the item.
    EXPECT_EQ(title(), folder.path().substr(folder.path().rfind('\\') + 1));
    EXPECT_EQ(status_text(), "apple.dat 1KB ");
}

TEST_F(MainWindow, AcceleratorKeysReachTheViewFromTheMainWindowOnly) {
    make_files(30);
    start();
    set_view_client(420, 400);
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    ASSERT_NE(accelerators, nullptr);
    // Another top-level window of the thread stands in for the picture window.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    // Its keys are its own.
    PostMessageA(other, WM_KEYDOWN, VK_DOWN, 0);
    pump(main, accelerators);
    EXPECT_EQ(current_index(), 1);
    PostMessageA(view, WM_KEYDOWN, VK_DOWN, 0);
    pump(main, accelerators);
    EXPECT_EQ(current_index(), 11);
    PostMessageA(view, WM_KEYDOWN, VK_END, 0);
    pump(main, accelerators);
    EXPECT_EQ(current_index(), 30);
    // "+" is a typed character: the larger-icons command, not type-to-find.
    PostMessageA(other, WM_CHAR, '+', 0);
    pump(main, accelerators);
    EXPECT_EQ(settings.IconSizeX, 32);
    PostMessageA(main, WM_CHAR, '+', 0);
    pump(main, accelerators);
    EXPECT_EQ(settings.IconSizeX, 48);
    // Ctrl+Shift+S sorts by size.
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PostMessageA(view, WM_KEYDOWN, 'S', 0);
    pump(main, accelerators);
    EXPECT_EQ(state->sortKey, 16);
    keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    DestroyWindow(other);
    DestroyAcceleratorTable(accelerators);
}

TEST_F(MainWindow, SettingsAreWrittenAtExitInTheirOrder) {
    make_files(3);
    std::string sub = make_folder("shown");
    start("", sub);
    // Start from no file, so the save writes every key in its own order.
    DeleteFileA(ini_path().c_str());
    command(IDM_ICON_64);
    close_main();
    std::string ini = read_text_file(ini_path());
    EXPECT_NE(ini.find("IconSizeX=64"), std::string::npos);
    EXPECT_NE(ini.find("Folder=" + sub + "\r\n"), std::string::npos);
    EXPECT_NE(ini.find("FolderSpecial=-1"), std::string::npos);
    const char* order[] = {"[color]",        "[size]",       "[susie]",       "[window]",     "WindowRestore=",
                           "WindowState=",   "WindowFlags=", "WindowPosX=",   "WindowPosY=",  "WindowWidth=",
                           "WindowHeight=",  "SaveFolderPos=", "Folder=",     "FolderSpecial=", "ToolBar=",
                           "CheckFolder=",   "[font]"};
    size_t at = 0;
    for (const char* key : order) {
        size_t found = ini.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " after " << at << " in\n" << ini;
        at = found;
    }
}

TEST_F(MainWindow, SavedMaximisedStateComesBack) {
    start("WindowState=3\r\n");
    EXPECT_TRUE(IsZoomed(main));
    close_main();
    std::string ini = read_text_file(ini_path());
    EXPECT_NE(ini.find("WindowState=3"), std::string::npos);
}

TEST_F(MainWindow, AShowCommandThatWouldHideTheWindowShowsItNormally) {
    for (const char* state : {"WindowState=0\r\n", "WindowState=99\r\n", "WindowState=-1\r\n"}) {
        start(state);
        EXPECT_TRUE(IsWindowVisible(main)) << state;
        EXPECT_FALSE(IsIconic(main)) << state;
        close_main();
    }
}

TEST_F(MainWindow, PlacementOfAnEarlierRunIsApplied) {
    // Closed while minimised from maximised: restoring maximises again.
    start("WindowState=2\r\nWindowFlags=2\r\n");
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(main, &placement);
    EXPECT_EQ(placement.flags & WPF_RESTORETOMAXIMIZED, UINT(WPF_RESTORETOMAXIMIZED));
    EXPECT_EQ(placement.rcNormalPosition.right, 640);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 520);
}

TEST_F(MainWindow, DestroyingPostsQuitWithExitCodeZero) {
    start();
    DestroyWindow(main);
    main = nullptr;
    MSG message{};
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(message.wParam, 0u);
        }
    EXPECT_TRUE(quit);
    EXPECT_EQ(frame.viewWindow, nullptr);
    EXPECT_EQ(paintResources.cellBitmap, nullptr);
}

}  // namespace
