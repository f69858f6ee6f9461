// Opening folders: the start folder, going up, refreshing, special folders,
// and a shown folder that changes or vanishes on disk.
#include "gui_fixture.h"

#include <shlobj.h>

#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

namespace {

using OpenFolderTest = GuiTest;

std::string desktop_path() {
    char path[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE);
    return path;
}

TEST_F(OpenFolderTest, StartFolderIsShownWithItsNameAsTitle) {
    make_files(5);
    start();
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
    EXPECT_EQ(state->specialFolder, -1);
    EXPECT_EQ(title(), folder.path().substr(folder.path().rfind('\\') + 1));
    EXPECT_EQ(current_index(), 1);
    EXPECT_EQ(ptrlist_count(state->listing->items), 5);
}

TEST_F(OpenFolderTest, DefaultSettingsShowTheDesktop) {
    // No start folder in the file: special folder 0.
    start_with_ini("[size]\r\nIconSizeX=32\r\n");
    EXPECT_EQ(state->specialFolder, 0);
    EXPECT_EQ(CompareStringOrdinal(state->folderPath, -1, wide_text(desktop_path()).c_str(), -1, TRUE), CSTR_EQUAL);
    // Up from the desktop: the desktop again, first item current.
    command(IDM_GO_UP);
    EXPECT_EQ(CompareStringOrdinal(state->folderPath, -1, wide_text(desktop_path()).c_str(), -1, TRUE), CSTR_EQUAL);
    EXPECT_EQ(current_index(), 1);
}

TEST_F(OpenFolderTest, SpecialFoldersSetTheirNumber) {
    start();
    command(IDM_GO_MYCOMPUTER);
    EXPECT_EQ(state->specialFolder, CSIDL_DRIVES);
    EXPECT_EQ(std::wstring(state->folderPath), L"");  // outside the file system
    EXPECT_FALSE(title().empty());
    command(IDM_GO_PERSONAL);
    EXPECT_EQ(state->specialFolder, CSIDL_PERSONAL);
    command(IDM_GO_DESKTOP);
    EXPECT_EQ(state->specialFolder, CSIDL_DESKTOP);
    // Opening by path forgets the number.
    OpenFolder(view, {.path = wide_text(folder.path()).c_str()}, OPEN_BY_PATH);
    EXPECT_EQ(state->specialFolder, -1);
    // An empty text lists nothing and leaves the folder as it was.
    OpenFolder(view, {.path = L""}, OPEN_BY_PATH);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
}

TEST_F(OpenFolderTest, GoingUpFocusesTheFolderLeftAndScrollsItsRowToTheTop) {
    make_files(60);
    std::string sub = make_folder("zz-sub");
    start("", sub);
    set_view_client(420, 400);
    command(IDM_GO_UP);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
    EXPECT_STREQ(state->currentItem->name, "zz-sub");
    EXPECT_EQ(current_index(), 1);  // folders sort first
    command(IDM_MOVE_END);
    EXPECT_GT(top_row(), 0);
    // Opening resets to the first item and the top row.
    command(IDM_REFRESH);
    EXPECT_EQ(top_row(), 0);
    EXPECT_EQ(current_index(), 1);
}

TEST_F(OpenFolderTest, RefreshListsAfreshAndPicksUpNewFiles) {
    make_files(2);
    start();
    make_file("new.dat", 10);
    command(IDM_REFRESH);
    EXPECT_EQ(ptrlist_count(state->listing->items), 3);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
}

TEST_F(OpenFolderTest, ChangesOnDiskAreMergedAndKeepTheCurrentItem) {
    make_files(3);
    start();
    SetCurrentItem(view, item(2));
    FolderItem* current = state->currentItem;
    FolderItem* first = item(1);
    make_file("zz-late.dat", 5);
    SendMessageA(view, UM_FOLDERCHANGED, 0, 0);
    EXPECT_EQ(ptrlist_count(state->listing->items), 4);
    EXPECT_STREQ(item(4)->name, "zz-late.dat");  // new items come last until sorted
    EXPECT_EQ(state->currentItem, current);
    EXPECT_EQ(item(1), first);  // unchanged records stay
    // The current file goes: no current item, an empty status line.
    std::string name = current->name;
    ASSERT_TRUE(DeleteFileA(folder.file(name).c_str()));
    SendMessageA(view, UM_FOLDERCHANGED, 0, 0);
    EXPECT_EQ(state->currentItem, nullptr);
    EXPECT_EQ(status_text(), "");
    EXPECT_EQ(ptrlist_count(state->listing->items), 3);
}

TEST_F(OpenFolderTest, AVanishedFolderClimbsToTheNearestExistingParent) {
    std::string sub = make_folder("a");
    std::string deep = sub + "\\b";
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    start("", deep);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(deep));
    ASSERT_TRUE(RemoveDirectoryA(deep.c_str()));
    ASSERT_TRUE(RemoveDirectoryA(sub.c_str()));
    SendMessageA(view, UM_FOLDERCHANGED, 0, 0);
    EXPECT_EQ(std::wstring(state->folderPath), wide_text(folder.path()));
    EXPECT_EQ(state->specialFolder, -1);
    // A drive that is gone altogether ends at the desktop.
    lstrcpyW(state->folderPath, L"Q:\\gone\\deeper");
    SendMessageA(view, UM_FOLDERCHANGED, 0, 0);
    EXPECT_EQ(state->specialFolder, CSIDL_DESKTOP);
}

TEST_F(OpenFolderTest, MessagesWithoutStateDoNothing) {
    make_files(2);
    start();
    DetachViewState(view);
    EXPECT_EQ(view_state_of(view), nullptr);
    for (int id : {IDM_MOVE_END, IDM_REFRESH, IDM_SORT_NAME, IDM_ICON_LARGER, IDM_OPEN})
        command(id);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(view, UM_FOLDERCHANGED, 0, 0);
    SendMessageA(view, WM_CHAR, 'f', 0);
    SendMessageA(view, WM_TIMER, TIMER_AUTOSCROLL_UP, 0);
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    // The start-folder fields stay for the save.
    EXPECT_EQ(std::wstring(viewState.folderPath), wide_text(folder.path()));
    EXPECT_EQ(viewState.listing, nullptr);
}

}  // namespace
