// The commands of the view: sorting, icon sizes and the fit toggle.
#include "gui_fixture.h"

#include <commctrl.h>

#include "view/command_ids.h"
#include "view/view_commands.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_input.h"

namespace {

using ViewCommands = GuiTest;

std::vector<std::string> names(const std::vector<FolderItem*>& list) {
    std::vector<std::string> result;
    for (FolderItem* it : list) result.push_back(it->name);
    return result;
}

TEST_F(ViewCommands, SortByNameTwiceDescendsAndSizeAfterThatAscends) {
    make_file("b.dat", 3000);
    make_file("a.dat", 1);
    make_file("c.dat", 2000);
    make_folder("z");
    start();
    EXPECT_EQ(state->sortKey, 2);
    EXPECT_EQ(names(items()), (std::vector<std::string>{"z", "a.dat", "b.dat", "c.dat"}));
    FolderItem* current = state->currentItem;
    command(IDM_SORT_NAME);
    EXPECT_EQ(state->sortKey, 3);
    // Folders stay first either way.
    EXPECT_EQ(names(items()), (std::vector<std::string>{"z", "c.dat", "b.dat", "a.dat"}));
    EXPECT_EQ(state->currentItem, current);  // the current item stays current at its new place
    command(IDM_SORT_SIZE);
    EXPECT_EQ(state->sortKey, 16);
    EXPECT_EQ(names(items()), (std::vector<std::string>{"z", "a.dat", "c.dat", "b.dat"}));
    command(IDM_SORT_SIZE);
    EXPECT_EQ(state->sortKey, 17);
    command(IDM_SORT_BUTTON);
    EXPECT_EQ(state->sortKey, 2);
    command(IDM_SORT_TYPE);
    EXPECT_EQ(state->sortKey, 8);
    // A refresh keeps the key: it re-sorts, it does not toggle.
    command(IDM_REFRESH);
    EXPECT_EQ(state->sortKey, 8);
}

TEST_F(ViewCommands, LargerIconsGrowWithinTheClientArea) {
    make_files(3);
    start();
    set_view_client(600, 300);
    SendMessageA(main, WM_COMMAND, IDM_ICON_256, 0);
    EXPECT_EQ(settings.IconSizeX, 256);
    command(IDM_ICON_LARGER);
    EXPECT_EQ(settings.IconSizeX, 272);  // 272 fits 300
    command(IDM_ICON_LARGER);
    EXPECT_EQ(settings.IconSizeX, 288);
    command(IDM_ICON_LARGER);
    EXPECT_EQ(settings.IconSizeX, 288);  // 304 does not
    EXPECT_EQ(settings.IconSizeY, 288);
    // The menu sizes always apply.
    set_view_client(100, 100);
    command(IDM_ICON_128);
    EXPECT_EQ(settings.IconSizeX, 128);
    command(IDM_ICON_32);
    EXPECT_EQ(settings.IconSizeX, 32);
}

TEST_F(ViewCommands, SmallerIconsStopAtTheSystemIconSize) {
    make_files(3);
    start();
    pump(main);  // paints: the system image list is fetched
    ASSERT_NE(paintResources.systemImageList, nullptr);
    int w = 0, h = 0;
    ImageList_GetIconSize(paintResources.systemImageList, &w, &h);
    SendMessageA(main, WM_COMMAND, IDM_ICON_64, 0);
    command(IDM_ICON_SMALLER);
    EXPECT_EQ(settings.IconSizeX, 48);
    command(IDM_ICON_SMALLER);
    EXPECT_EQ(settings.IconSizeX, 48 - 16 >= w ? 32 : 48);
    command(IDM_ICON_SMALLER);
    EXPECT_GE(settings.IconSizeX, w);
    // Before any cell needed an icon there is no lower limit to read: refused.
    HIMAGELIST list = paintResources.systemImageList;
    paintResources.systemImageList = nullptr;
    command(IDM_ICON_64);
    command(IDM_ICON_SMALLER);
    EXPECT_EQ(settings.IconSizeX, 64);
    paintResources.systemImageList = list;
}

TEST_F(ViewCommands, FitToggleTwiceReturnsAndNeedsAWideEnoughWindow) {
    make_files(3);
    start();
    set_view_client(600, 400);
    command(IDM_ICON_32);
    state->fitDelta = 0;
    command(IDM_FIT_TOGGLE);
    EXPECT_EQ(settings.IconSizeX, 400);
    EXPECT_EQ(settings.IconSizeY, 400);
    EXPECT_EQ(state->fitDelta, 368);
    command(IDM_FIT_TOGGLE);
    EXPECT_EQ(settings.IconSizeX, 32);
    EXPECT_EQ(state->fitDelta, 0);
    // Higher than wide: every press does nothing.
    set_view_client(300, 500);
    command(IDM_FIT_TOGGLE);
    EXPECT_EQ(settings.IconSizeX, 32);
    EXPECT_EQ(state->fitDelta, 0);
}

// A size chosen after fitting ends the fit: the next press fits again
// rather than stepping back by the old delta (which the grid would refuse).
TEST_F(ViewCommands, FitAfterASizeCommandFitsAgain) {
    make_files(3);
    start();
    set_view_client(600, 400);
    command(IDM_ICON_32);
    command(IDM_FIT_TOGGLE);
    ASSERT_EQ(settings.IconSizeX, 400);
    command(IDM_ICON_SMALLER);
    ASSERT_EQ(settings.IconSizeX, 384);
    command(IDM_FIT_TOGGLE);
    EXPECT_EQ(settings.IconSizeX, 400);
    command(IDM_FIT_TOGGLE);
    EXPECT_EQ(settings.IconSizeX, 384);
}

TEST_F(ViewCommands, IconSizeChangeKeepsTheCurrentRowAtTheTop) {
    make_files(95);
    start();
    set_view_client(420, 400);
    SetCurrentItem(view, item(55));
    command(IDM_ICON_64);  // 74 x 119 cells: 5 columns, 3 rows
    EXPECT_EQ(top_row(), 10);
    EXPECT_EQ(current_index(), 55);
}

// The INI may hold anything; the view refuses the cell and stays usable.
TEST_F(ViewCommands, OddSizesFromTheIniNeitherCrashNorHang) {
    make_files(30);
    const char* odd[] = {
        "[size]\r\nIconSizeX=0\r\nIconSizeY=0\r\nIconSpace=0\r\n",
        "[size]\r\nIconSizeX=-50\r\nIconSizeY=32\r\nIconSpace=10\r\n",
        "[size]\r\nIconSizeX=2147483647\r\nIconSizeY=2147483647\r\nIconSpace=2147483647\r\n",
        "[size]\r\nIconSizeX=32\r\nIconSizeY=32\r\nIconSpace=-100\r\n",
        "[font]\r\nTextLogFont=-2147483648,0,0,0,400,0,0,0,128,1,2,1,1,\"x\"\r\n",
    };
    for (const char* extra : odd) {
        start(extra);
        InvalidateRect(view, nullptr, TRUE);
        UpdateWindow(view);
        for (int id : {IDM_MOVE_END, IDM_PAGE_UP, IDM_MOVE_RIGHT, IDM_ICON_SMALLER, IDM_FIT_TOGGLE})
            command(id);
        SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(view, WM_VSCROLL, SB_PAGEDOWN, 0);
        SendMessageA(main, WM_CHAR, 'f', 0);
        pump(main);
        close_main();
    }
    // Repaired at start; a menu size works as ever.
    start("[size]\r\nIconSizeX=0\r\nIconSizeY=0\r\nIconSpace=10\r\n");
    Grid grid{};
    EXPECT_TRUE(ComputeGrid(view, &grid));
    command(IDM_ICON_32);
    EXPECT_TRUE(ComputeGrid(view, &grid));
    EXPECT_GT(scroll().nPage, 0u);
}

}  // namespace
