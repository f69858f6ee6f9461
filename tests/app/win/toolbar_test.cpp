// The toolbar in its rebar: the layout string in and out, broken layouts,
// the drop-down menus, tooltips, button presses and customisation.
#include "../../view/win/gui_fixture.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../../view/win/modal_steps.h"
#include "app/toolbar.h"
#include "shell/special_folder_icon.h"
#include "view/command_ids.h"

namespace {

using Toolbar = GuiTest;

// Each number after the leading -1 picks a button kind and 0 is a separator, so "-1,0,8,0,2,3"
// gives separator, IDM_GO_UP, separator, IDM_GO_DESKTOP, IDM_GO_MYCOMPUTER, as the expected list
// in the first test shows.
constexpr const char* kDefaultLayout = "-1,0,8,0,2,3,0,1,0,4,5,0,9,10,0,6,0,7";

// The command of every button in bar order; separators come out as 0 in the lists these tests
// expect.
std::vector<int> button_commands(HWND toolbar) {
    std::vector<int> commands;
    int count = int(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        SendMessageA(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        commands.push_back(button.idCommand);
    }
    return commands;
}

// Looks a button up by its command, so separators and rearranged bars do not shift which button is
// read.
TBBUTTON button_of(HWND toolbar, int command) {
    TBBUTTON button{};
    int index = int(SendMessageA(toolbar, TB_COMMANDTOINDEX, command, 0));
    SendMessageA(toolbar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button));
    return button;
}

// TB_GETRECT takes the command, not the index, and gives the rectangle in the toolbar's client
// coordinates, which click() expects.
RECT button_rect(HWND toolbar, int command) {
    RECT rect{};
    SendMessageA(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// A press and release of the left button at a client point of the toolbar.
void click(HWND toolbar, int x, int y) {
    // Sent, not posted, so the toolbar has handled the press before click() returns; the release
    // carries no MK_LBUTTON because the button is up by then.
    SendMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(toolbar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

std::string load_string(int id) {
    // The buffer starts empty, so an id that LoadStringA finds no text for gives an empty string.
    char text[512] = "";
    LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return text;
}

// The 16 x 16 pixels that a draw function leaves on the button face.
std::vector<COLORREF> pixels_of(const std::function<void(HDC)>& draw) {
    // The memory bitmap matches the screen's format, so GetPixel reads colours the way a button
    // face would show them.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    // Filling with the button face first means a draw that does nothing yields the plain face, the
    // baseline the icon test compares against.
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    draw(dc);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(GetPixel(dc, x, y));
    // The old object goes back in before the bitmap is deleted, since a bitmap still selected into
    // a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(Toolbar, DefaultLayoutGivesTheListedButtonsAndReadsBackTheSame) {
    start();
    ASSERT_NE(frame.toolbar, nullptr);
    EXPECT_STREQ(settings.ToolBar, kDefaultLayout);
    const std::vector<int> expected = {0, IDM_GO_UP,     0,           IDM_GO_DESKTOP,  IDM_GO_MYCOMPUTER, 0,
                                       IDM_CHOOSE_FOLDER, 0,          IDM_ICON_LARGER, IDM_ICON_SMALLER,  0,
                                       IDM_GO_PERSONAL, IDM_SORT_BUTTON, 0,           IDM_SETTINGS,      0,
                                       IDM_ABOUT};
    EXPECT_EQ(button_commands(frame.toolbar), expected);
    // The two drop-down buttons, the others plain, every image in the list.
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(frame.toolbar, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    for (int command : expected) {
        if (!command) continue;
        TBBUTTON button = button_of(frame.toolbar, command);
        // Only these two buttons carry a drop-down arrow.
        bool dropDown = command == IDM_ICON_LARGER || command == IDM_SORT_BUTTON;
        EXPECT_EQ((button.fsStyle & BTNS_DROPDOWN) != 0, dropDown) << command;
        EXPECT_EQ(button.fsState & TBSTATE_ENABLED, TBSTATE_ENABLED) << command;
        EXPECT_GE(button.iBitmap, 0) << command;
        EXPECT_LT(button.iBitmap, ImageList_GetImageCount(images)) << command;
    }
    // The layout read from the control reproduces the default string exactly, so saving an
    // untouched bar writes it back unchanged.
    EXPECT_STREQ(ReadToolbarLayout(frame.toolbar), kDefaultLayout);
    // The toolbar sits in the rebar, which is the top bar.
    EXPECT_EQ(GetParent(frame.toolbar), frame.topBar);
    EXPECT_EQ(GetDlgCtrlID(frame.topBar), kRebarId);
}

TEST_F(Toolbar, DesktopAndMyComputerButtonsShowTheShellsIcons) {
    start();
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(frame.toolbar, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    // An empty draw gives the plain face, so a "shown" or "icon" equal to it means nothing was
    // drawn.
    const std::vector<COLORREF> face = pixels_of([](HDC) {});
    for (auto [command, csidl] : {std::pair{IDM_GO_DESKTOP, CSIDL_DESKTOP}, std::pair{IDM_GO_MYCOMPUTER, CSIDL_DRIVES}}) {
        int image = button_of(frame.toolbar, command).iBitmap;
        auto shown = pixels_of([&](HDC dc) { ImageList_Draw(images, image, dc, 0, 0, ILD_NORMAL); });
        auto icon = pixels_of([&](HDC dc) { draw_special_folder_icon(dc, 0, 0, 16, csidl); });
        EXPECT_NE(icon, face) << "the shell gave no icon for " << csidl;
        EXPECT_NE(shown, face) << command;
        // The image list keeps the icon's opaque pixels; edges that the icon
        // blends into the face may come out a little different.
        int close = 0;
        // For each of the 256 pixels, the largest difference over the red, green and blue bytes of
        // the COLORREF decides whether it counts as close.
        for (size_t i = 0; i < icon.size(); ++i) {
            int worst = 0;
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int((shown[i] >> shift) & 0xFF) - int((icon[i] >> shift) & 0xFF)));
            if (worst <= 48) ++close;
        }
        // At least 240 of 256 close pixels lets up to 16 blended edge pixels differ.
        EXPECT_GE(close, 240) << command;
    }
}

TEST_F(Toolbar, ACustomLayoutIsAppliedSavedAtExitAndAppliedAgain) {
    // Kinds 12 to 16 and 11 give cut, copy, paste, separator, delete, properties and help.
    start("ToolBar=-1,12,13,14,0,15,16,11\r\n");
    const std::vector<int> expected = {IDM_CUT, IDM_COPY, IDM_PASTE, 0, IDM_DELETE, IDM_PROPERTIES, IDM_HELP};
    EXPECT_EQ(button_commands(frame.toolbar), expected);
    // Rearranged while running: the exit reads the toolbar itself back.
    SendMessageA(frame.toolbar, TB_DELETEBUTTON, 0, 0);
    close_main();
    std::string ini = read_text_file(ini_path());
    EXPECT_NE(ini.find("ToolBar=-1,13,14,0,15,16,11\r\n"), std::string::npos) << ini;
    start_with_ini(ini);
    EXPECT_EQ(button_commands(frame.toolbar), std::vector<int>(expected.begin() + 1, expected.end()));
}

TEST_F(Toolbar, BrokenLayoutsGiveSaneBarsThatReadBackAsShown) {
    std::string longLayout = "-1";
    // "-1" plus 300 times ",5" is 602 characters; keeping 510 leaves "-1" and 254 pairs, hence 254
    // IDM_ICON_SMALLER buttons and a read-back of 508 characters after "-1".
    for (int i = 0; i < 300; ++i) longLayout += ",5";  // 602 characters: the load keeps 510
    struct Case {
        std::string layout;
        std::vector<int> commands;
        std::string readBack;
    };
    // Kinds 17, 99 and -5 give no button, duplicates stay, text without a leading -1 gives one
    // separator, the overflowing number gives nothing while "4x" gives kind 4 and the quote a
    // separator.
    const Case cases[] = {
        {"-1,17,99,-5,8", {IDM_GO_UP}, "-1,8"},
        {"-1,8,8", {IDM_GO_UP, IDM_GO_UP}, "-1,8,8"},
        {"-1", {}, "-1"},
        {"garbage", {0}, "-1,0"},
        {"-1,99999999999999999999,4x,\"", {IDM_ICON_LARGER, 0}, "-1,4,0"},
        {longLayout, std::vector<int>(254, IDM_ICON_SMALLER), "-1" + std::string(longLayout.substr(2, 508))},
    };
    for (const Case& c : cases) {
        // Each case starts its own window and closes it, so no layout carries over into the next
        // case.
        start("ToolBar=" + c.layout + "\r\n");
        EXPECT_EQ(button_commands(frame.toolbar), c.commands) << c.layout;
        EXPECT_EQ(std::string(ReadToolbarLayout(frame.toolbar)), c.readBack) << c.layout;
        close_main();
    }
}

TEST_F(Toolbar, AnEmptyBarKeepsItsPlaceAndOpensTheCustomiseDialogOnDoubleClick) {
    start("ToolBar=-1\r\n");
    ASSERT_TRUE(button_commands(frame.toolbar).empty());
    RECT bar{};
    GetClientRect(frame.toolbar, &bar);
    // Even with no buttons the bar keeps enough width and height for the double-click below to
    // land on it.
    EXPECT_GT(bar.right, 100);
    EXPECT_GT(bar.bottom, 15);
    // The dialog offers all seventeen kinds (the separator and sixteen
    // buttons) below the separator entry it always has.
    int offered = -1;
    ModalSteps answer([&] {
        HWND dialog = thread_window("#32770");
        if (!dialog) return false;
        // The largest count among the dialog's list boxes is taken, so the test does not depend on
        // which list comes first.
        for (int i = 0; HWND list = child_of_class(dialog, "ListBox", i); ++i)
            offered = std::max(offered, int(SendMessageA(list, LB_GETCOUNT, 0, 0)));
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    // The point is near the bar's right end, halfway down, where no button can be.
    SendMessageA(frame.toolbar, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(bar.right - 10, bar.bottom / 2));
    EXPECT_TRUE(answer.done());
    EXPECT_FALSE(answer.timed_out());
    // Eighteen entries: the separator entry the dialog always shows, plus the seventeen kinds.
    EXPECT_EQ(offered, 18);
}

TEST_F(Toolbar, ResetReturnsToTheLastAppliedLayout) {
    // Kinds 1, 2 and 3 give IDM_CHOOSE_FOLDER, IDM_GO_DESKTOP and IDM_GO_MYCOMPUTER, the bar the
    // reset is expected to restore.
    start("ToolBar=-1,1,2,3\r\n");
    SendMessageA(frame.toolbar, TB_DELETEBUTTON, 1, 0);
    TBBUTTON extra{};
    extra.idCommand = IDM_HELP;
    extra.fsState = TBSTATE_ENABLED;
    SendMessageA(frame.toolbar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&extra));
    NMTOOLBARA reset{};
    reset.hdr.hwndFrom = frame.toolbar;
    reset.hdr.idFrom = kToolbarId;
    reset.hdr.code = TBN_RESET;
    EXPECT_EQ(SendMessageA(main, WM_NOTIFY, kToolbarId, reinterpret_cast<LPARAM>(&reset)), 0);
    EXPECT_EQ(button_commands(frame.toolbar), (std::vector<int>{IDM_CHOOSE_FOLDER, IDM_GO_DESKTOP, IDM_GO_MYCOMPUTER}));
    // An empty layout changes nothing, neither the bar nor what a reset gives.
    ApplyToolbarLayout(frame.toolbar, "");
    SendMessageA(frame.toolbar, TB_DELETEBUTTON, 0, 0);
    SendMessageA(main, WM_NOTIFY, kToolbarId, reinterpret_cast<LPARAM>(&reset));
    EXPECT_EQ(button_commands(frame.toolbar).size(), 3u);
}

TEST_F(Toolbar, TheCustomiseDialogIsToldEachKindWithItsTextAndStopsAtSeventeen) {
    start();
    NMTOOLBARA info{};
    info.hdr.hwndFrom = frame.toolbar;
    info.hdr.code = TBN_GETBUTTONINFOA;
    char text[64];
    for (int k = 0; k < 17; ++k) {
        info.iItem = k;
        info.pszText = text;
        info.cchText = sizeof text;
        // Each of the seventeen kinds answers 1; kind 0, the separator, has no text, and the
        // others have their command's string-table text.
        EXPECT_EQ(SendMessageA(main, WM_NOTIFY, kToolbarId, reinterpret_cast<LPARAM>(&info)), 1) << k;
        EXPECT_EQ(std::string(text), k == 0 ? "" : load_string(info.tbButton.idCommand)) << k;
    }
    info.iItem = 10;
    info.pszText = text;
    SendMessageA(main, WM_NOTIFY, kToolbarId, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.tbButton.idCommand, IDM_SORT_BUTTON);
    EXPECT_EQ(std::string(text), ansi("名前順にソート"));
    // Without a buffer of its own it is lent one.
    info.pszText = nullptr;
    SendMessageA(main, WM_NOTIFY, kToolbarId, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.pszText, nullptr);
    EXPECT_EQ(info.cchText, 512);
    EXPECT_EQ(std::string(info.pszText), ansi("名前順にソート"));
    // Kinds past sixteen and negative ones answer 0, which ends the dialog's listing of kinds.
    for (int k : {17, 18, -1}) {
        info.iItem = k;
        EXPECT_EQ(SendMessageA(main, WM_NOTIFY, kToolbarId, reinterpret_cast<LPARAM>(&info)), 0) << k;
    }
}

TEST_F(Toolbar, TooltipsAreTheStringTableTexts) {
    start();
    HWND tips = reinterpret_cast<HWND>(SendMessageA(frame.toolbar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    for (int command : {IDM_SORT_BUTTON, IDM_GO_UP, IDM_ABOUT}) {
        char text[256] = "";
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = frame.toolbar;
        // The toolbar's tools are identified by their button's command, so the command is the tool
        // id.
        tool.uId = UINT_PTR(command);
        tool.lpszText = text;
        SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::string(text), load_string(command)) << command;
    }
    EXPECT_EQ(load_string(IDM_SORT_BUTTON), ansi("名前順にソート"));
}

TEST_F(Toolbar, AClickOnAButtonFaceSendsItsCommand) {
    make_files(3);
    start();
    // Each press of larger or smaller steps IconSizeX between 32 and 48 here.
    ASSERT_EQ(settings.IconSizeX, 32);
    RECT larger = button_rect(frame.toolbar, IDM_ICON_LARGER);
    // Four pixels in from the left edge hits the face of the drop-down button, not its arrow, so
    // the plain command runs.
    click(frame.toolbar, larger.left + 4, (larger.top + larger.bottom) / 2);
    // pump lets the main window handle the command the click produced before the setting is
    // checked.
    pump(main);
    EXPECT_EQ(settings.IconSizeX, 48);
    RECT smaller = button_rect(frame.toolbar, IDM_ICON_SMALLER);
    click(frame.toolbar, (smaller.left + smaller.right) / 2, (smaller.top + smaller.bottom) / 2);
    pump(main);
    EXPECT_EQ(settings.IconSizeX, 32);
}

TEST_F(Toolbar, DropDownArrowsOpenTheirMenusBelowTheButtonAndTheChoiceIsCarriedOut) {
    make_files(3);
    start();
    struct Case {
        int button;
        std::vector<std::string> items;
        // The number of down-arrow presses before Enter, so 2 selects the second item.
        int choose;  // 1-based
    };
    const Case cases[] = {
        {IDM_ICON_LARGER, {"32x32", "64x64", "128x128", "256x256"}, 2},
        {IDM_SORT_BUTTON, {ansi("名前順(&N)"), ansi("種類順(&T)"), ansi("サイズ順(&Z)")}, 3},
    };
    for (const Case& c : cases) {
        RECT button = button_rect(frame.toolbar, c.button);
        RECT onScreen = button;
        // The two POINTs of the RECT are mapped to screen coordinates, as the menu window's
        // rectangle is.
        MapWindowPoints(frame.toolbar, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
        RECT shownAt{};
        std::vector<std::string> items;
        ModalSteps answer([&] {
            HWND menuWindow = thread_window("#32768");
            if (!menuWindow) return false;
            GetWindowRect(menuWindow, &shownAt);
            HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char text[64] = "";
                GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
                items.push_back(text);
            }
            // Keys are posted, not sent, so the menu's own loop handles them after this step
            // returns.
            for (int i = 0; i < c.choose; ++i) PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
            return true;
        });
        // The arrow is the right part of the button.
        click(frame.toolbar, button.right - 3, (button.top + button.bottom) / 2);
        pump(main);
        EXPECT_TRUE(answer.done()) << c.button;
        EXPECT_FALSE(answer.timed_out()) << c.button;
        EXPECT_EQ(items, c.items) << c.button;
        EXPECT_NEAR(shownAt.left, onScreen.left, 2) << c.button;
        // The menu opens with its top-left corner at the button's bottom-left, within two pixels.
        EXPECT_NEAR(shownAt.top, onScreen.bottom, 2) << c.button;
    }
    // The second item of the icon menu, 64x64, is what leaves IconSizeX at 64; the third sort item
    // leaves sortKey at 16.
    EXPECT_EQ(settings.IconSizeX, 64);
    EXPECT_EQ(state->sortKey, 16);
}

}  // namespace
