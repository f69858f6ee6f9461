// The picture window: a large picture fitted whole and a small one at 1:1,
// zoom and pan, stepping through the view's pictures (non-pictures passed
// over, the view's current item following), a failed load, Esc, full
// screen, a plug-in that never returns, and keys that stay the window's.
#include "../../view/win/gui_fixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/picture_window.h"
#include "app/picture_zoom.h"
#include "folder/thumbnail_lock.h"
#include "folder/thumbnail_worker.h"
#include "pictures/exif_block.h"
#include "pictures/jpeg_encoder.h"
#include "pictures/plugins/kvpic_control.h"
#include "support/bmp_file.h"
#include "view/command_ids.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBackground = RGB(40, 40, 40);

// A picture of four quarters: red, blue above; green, white below. Every
// quarter shows only when the whole picture does.
Bytes quarters_bmp(int width, int height) {
    Bytes bmp = solid_bmp(width, height, 0, 0, 0);
    const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, lower = y >= height / 2;
            const COLORREF colour = lower ? (right ? kWhite : kGreen) : (right ? kBlue : kRed);
            std::size_t at = 54 + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3;
            bmp[at] = GetBValue(colour);
            bmp[at + 1] = GetGValue(colour);
            bmp[at + 2] = GetRValue(colour);
        }
    return bmp;
}

bool close_to(COLORREF colour, COLORREF expected) {
    auto within = [](int a, int b) { return a - b <= 3 && b - a <= 3; };
    return within(GetRValue(colour), GetRValue(expected)) && within(GetGValue(colour), GetGValue(expected)) &&
           within(GetBValue(colour), GetBValue(expected));
}

class PictureWindow : public GuiTest {
protected:
    HACCEL accelerators = nullptr;

    void SetUp() override {
        accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
        ASSERT_NE(accelerators, nullptr);
    }
    void TearDown() override {
        if (IsWindow(frame.pictureWindow)) DestroyWindow(frame.pictureWindow);
        DestroyAcceleratorTable(accelerators);
        GuiTest::TearDown();
    }

    void write(const std::string& name, const Bytes& bytes) {
        ASSERT_TRUE(write_file_bytes(folder.file(name), bytes)) << name;
    }

    // Runs the loop as the program does until done() holds; false after 10 s.
    bool wait_for(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            pump(main, accelerators);
            if (done()) return true;
            Sleep(5);
        }
        return false;
    }
    // The title names the picture and its decode is drawn, not its thumbnail.
    bool wait_for_title(const std::string& start) {
        return wait_for([&] {
            return IsWindow(picture()) && text().rfind(start, 0) == 0 && !PictureWindowShowsThumbnail(picture());
        });
    }

    // Makes the item with this name on disk current and asks for its picture.
    void show(const std::string& name) {
        command(IDM_MOVE_HOME);
        for (int i = 0; i < 40 && state->currentItem && name != state->currentItem->file_name; ++i)
            command(IDM_MOVE_RIGHT);
        ASSERT_NE(state->currentItem, nullptr);
        ASSERT_STREQ(state->currentItem->file_name, name.c_str());
        command(IDM_VIEW_PICTURE);
        ASSERT_TRUE(IsWindow(frame.pictureWindow));
        ASSERT_TRUE(wait_for_title(name)) << text();
    }
    void key(WPARAM code) {
        PostMessageA(picture(), WM_KEYDOWN, code, 0);
        pump(main, accelerators);
    }
    void character(char c) {
        PostMessageA(picture(), WM_CHAR, WPARAM(BYTE(c)), 0);
        pump(main, accelerators);
    }
    std::string current_name() const { return state->currentItem ? state->currentItem->file_name : ""; }

    HWND picture() const { return frame.pictureWindow; }
    SIZE client() const {
        RECT rect{};
        GetClientRect(picture(), &rect);
        return SIZE{rect.right, rect.bottom};
    }
    std::string text() const {
        char buffer[512] = "";
        GetWindowTextA(picture(), buffer, sizeof buffer);
        return buffer;
    }
    COLORREF pixel(int x, int y) const {
        RedrawWindow(picture(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(picture());
        COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(picture(), dc);
        return colour;
    }
    // The largest client the window may have on its monitor.
    SIZE largest_client() const {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoA(MonitorFromWindow(picture(), MONITOR_DEFAULTTONEAREST), &info);
        RECT extra{0, 0, 0, 0};
        AdjustWindowRectEx(&extra, WS_OVERLAPPEDWINDOW, FALSE, 0);
        return SIZE{(info.rcWork.right - info.rcWork.left) - (extra.right - extra.left),
                    (info.rcWork.bottom - info.rcWork.top) - (extra.bottom - extra.top)};
    }
};

TEST_F(PictureWindow, LargePictureIsFittedWholeAndSmallOneShownAtOneToOne) {
    write("a_large.bmp", quarters_bmp(3000, 2000));
    write("b_small.bmp", solid_bmp(200, 100, 0, 0, 255));
    start();
    show("a_large.bmp");
    const SIZE largest = largest_client();
    const FittedSize fitted = fitted_size(3000, 2000, largest.cx, largest.cy);
    ASSERT_LT(fitted.width, 3000);
    // The window is the fitted picture's size, within the work area.
    SIZE size = client();
    EXPECT_EQ(size.cx, fitted.width);
    EXPECT_EQ(size.cy, fitted.height);
    EXPECT_LE(size.cx, largest.cx);
    EXPECT_LE(size.cy, largest.cy);
    EXPECT_NEAR(double(size.cx) / size.cy, 1.5, 0.01);
    const int percent = (fitted.width * 100 + 1500) / 3000;
    EXPECT_EQ(text(), "a_large.bmp  1 / 2  3000 x 2000  " + std::to_string(percent) + "%");
    // Each quarter shows, and nothing of the background.
    EXPECT_EQ(pixel(size.cx / 4, size.cy / 4), kRed);
    EXPECT_EQ(pixel(3 * size.cx / 4, size.cy / 4), kBlue);
    EXPECT_EQ(pixel(size.cx / 4, 3 * size.cy / 4), kGreen);
    EXPECT_EQ(pixel(3 * size.cx / 4, 3 * size.cy / 4), kWhite);
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(pixel(size.cx - 1, size.cy - 1), kWhite);

    // A small picture: 1:1, the window its size.
    key(VK_NEXT);
    ASSERT_TRUE(wait_for_title("b_small.bmp")) << text();
    EXPECT_EQ(text(), "b_small.bmp  2 / 2  200 x 100  100%");
    size = client();
    EXPECT_EQ(size.cx, std::max(200, int(size.cx)));
    EXPECT_EQ(size.cy, 100);
    EXPECT_EQ(pixel(size.cx / 2 - 99, 0), kRed);
    EXPECT_EQ(pixel(size.cx / 2 + 99, 99), kRed);
    // A larger window centres it on the dark background.
    SetWindowPos(picture(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    pump(main, accelerators);
    size = client();
    EXPECT_EQ(pixel(size.cx / 2, size.cy / 2), kRed);
    EXPECT_EQ(pixel(2, 2), kBackground);
    EXPECT_EQ(pixel((size.cx - 200) / 2 - 2, size.cy / 2), kBackground);
    EXPECT_EQ(pixel((size.cx - 200) / 2 + 1, size.cy / 2), kRed);
}

TEST_F(PictureWindow, ZoomKeysAndWheelZoomThenTheFullPictureReplacesTheFittedOne) {
    write("big.bmp", quarters_bmp(3000, 2000));
    start();
    show("big.bmp");
    RECT fitted_outer{};
    GetWindowRect(picture(), &fitted_outer);
    auto percent = [&] {
        const std::string title = text();
        const std::size_t end = title.rfind('%');
        const std::size_t begin = title.rfind(' ', end);
        return std::atoi(title.substr(begin + 1, end - begin - 1).c_str());
    };
    const int fit = percent();
    character('+');
    EXPECT_GT(percent(), fit);
    character('-');
    character('-');
    EXPECT_LT(percent(), fit);
    // 1:1 from the fit, and back.
    character('0');
    EXPECT_EQ(percent(), fit);
    character('*');
    EXPECT_EQ(percent(), 100);
    RECT outer{};
    GetWindowRect(picture(), &outer);
    EXPECT_EQ(outer.right - outer.left, fitted_outer.right - fitted_outer.left);  // the window keeps its size
    // Centred at 1:1: the middle of the picture, where the quarters meet.
    const SIZE size = client();
    EXPECT_TRUE(wait_for([&] {
        return pixel(size.cx / 2 - 2, size.cy / 2 - 2) == kRed && pixel(size.cx / 2 + 2, size.cy / 2 + 2) == kWhite;
    }));
    // The arrows pan at 1:1; the left edge is the picture's.
    for (int i = 0; i < 100; ++i) key(VK_LEFT);
    for (int i = 0; i < 100; ++i) key(VK_UP);
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(text().rfind("big.bmp", 0), 0u);
    character('*');
    EXPECT_EQ(percent(), fit);
    character('*');
    character('0');
    EXPECT_EQ(percent(), fit);
    // Ctrl+wheel zooms around the pointer: the top-left corner stays put.
    POINT corner{0, 0};
    ClientToScreen(picture(), &corner);
    SendMessageA(picture(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), MAKELPARAM(corner.x, corner.y));
    EXPECT_GT(percent(), fit);
    // Drawn reduced from the full picture, by the system's averaging.
    EXPECT_TRUE(wait_for([&] { return close_to(pixel(1, 1), kRed); })) << std::hex << pixel(1, 1);
    SendMessageA(picture(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-WHEEL_DELTA)), MAKELPARAM(corner.x, corner.y));
    EXPECT_LT(percent(), fit);
    character('0');
    EXPECT_EQ(percent(), fit);
}

TEST_F(PictureWindow, DraggingAndScrollBarsPanWithinThePicture) {
    write("big.bmp", quarters_bmp(3000, 2000));
    start();
    show("big.bmp");
    character('*');
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(picture(), SB_HORZ, &info));
    const int across = info.nPos;
    EXPECT_EQ(info.nMax, 2999);
    // A drag to the right shows more of the left.
    SendMessageA(picture(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(picture(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 130));
    SendMessageA(picture(), WM_LBUTTONUP, 0, MAKELPARAM(150, 130));
    GetScrollInfo(picture(), SB_HORZ, &info);
    EXPECT_EQ(info.nPos, across - 50);
    // The bar's thumb dragged past the end stops at the picture's edge.
    SendMessageA(picture(), WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    GetScrollInfo(picture(), SB_HORZ, &info);
    EXPECT_EQ(info.nPos, 3000 - client().cx);
    EXPECT_EQ(pixel(client().cx - 1, 1), kBlue);
    SendMessageA(picture(), WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    GetScrollInfo(picture(), SB_HORZ, &info);
    EXPECT_EQ(info.nPos, 0);
}

TEST_F(PictureWindow, SteppingPassesOverNonPicturesAndMovesTheViewsCurrentItem) {
    write("a.bmp", solid_bmp(60, 40, 0, 0, 255));
    write("b.bmp", Bytes(300, 0x42));  // no reader knows it
    make_file("c.dat", 500);
    write("d.bmp", solid_bmp(50, 40, 255, 0, 0));
    write("e.bmp", solid_bmp(40, 40, 0, 255, 0));
    make_folder("zfolder");
    start();
    show("a.bmp");
    struct Step {
        WPARAM key;
        const char* shown;
    };
    const Step steps[] = {
        {VK_NEXT, "d.bmp"}, {VK_SPACE, "e.bmp"}, {VK_NEXT, "e.bmp"},  // the last stays
        {VK_PRIOR, "d.bmp"}, {VK_BACK, "a.bmp"}, {VK_END, "e.bmp"},   {VK_HOME, "a.bmp"},
        {VK_RIGHT, "d.bmp"}, {VK_LEFT, "a.bmp"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        key(step.key);
        EXPECT_TRUE(wait_for_title(step.shown)) << text();
        EXPECT_TRUE(wait_for([&] { return current_name() == step.shown; })) << current_name();
    }
    // The wheel steps as well.
    SendMessageA(picture(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
    EXPECT_TRUE(wait_for_title("d.bmp")) << text();
    // Esc closes it and leaves the grid on the picture shown.
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(picture()));
    EXPECT_EQ(current_name(), "d.bmp");
}

TEST_F(PictureWindow, PreparedNeighbourShowsAtOnce) {
    write("a.bmp", quarters_bmp(1600, 1200));
    write("b.bmp", quarters_bmp(1200, 1600));
    start();
    show("a.bmp");
    // Given the time to prepare b, the step draws it before the loop runs again.
    Sleep(1500);
    pump(main, accelerators);
    SendMessageA(picture(), WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(text().rfind("b.bmp  2 / 2  1200 x 1600", 0), 0u) << text();
}

// A jump to a picture not prepared shows its thumbnail scaled up at once,
// under its own title, never the picture before; its decode then replaces it.
TEST_F(PictureWindow, PictureNotReadyShowsItsThumbnailUnderItsOwnTitle) {
    write("a.bmp", solid_bmp(900, 600, 0, 0, 255));
    write("b.bmp", solid_bmp(900, 600, 0, 255, 0));
    write("c.bmp", solid_bmp(900, 600, 255, 0, 0));
    start();
    ASSERT_TRUE(wait_for([&] { return !thumbs_running(state->worker); }));
    show("a.bmp");
    // a's neighbour b is prepared meanwhile; c, two away, is not.
    Sleep(500);
    pump(main, accelerators);
    SendMessageA(picture(), WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(text().rfind("c.bmp  3 / 3  900 x 600", 0), 0u) << text();
    EXPECT_TRUE(PictureWindowShowsThumbnail(picture()));
    const SIZE shown = client();
    EXPECT_TRUE(close_to(pixel(shown.cx / 2, shown.cy / 2), kBlue));
    EXPECT_TRUE(close_to(pixel(2, 2), kBlue));
    EXPECT_TRUE(wait_for_title("c.bmp  3 / 3")) << text();
    EXPECT_TRUE(close_to(pixel(shown.cx / 2, shown.cy / 2), kBlue));
    EXPECT_EQ(client().cx, shown.cx);

    // An item without a thumbnail yet: the picture before stays, under its
    // own title and place, until the decode arrives.
    for (PtrNode* node = state->listing->items->next; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (!item || std::string(item->file_name) != "a.bmp") continue;
        ThumbnailLock lock;
        if (item->thumbnail.bitmap) DeleteObject(item->thumbnail.bitmap);
        item->thumbnail.bitmap = nullptr;
    }
    SendMessageA(picture(), WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(text().rfind("c.bmp  3 / 3  900 x 600", 0), 0u) << text();
    EXPECT_FALSE(PictureWindowShowsThumbnail(picture()));
    EXPECT_TRUE(close_to(pixel(shown.cx / 2, shown.cy / 2), kBlue));
    EXPECT_TRUE(wait_for_title("a.bmp  1 / 3")) << text();
    EXPECT_TRUE(close_to(pixel(shown.cx / 2, shown.cy / 2), kRed));
}

TEST_F(PictureWindow, FailedLoadShowsTheTextAndEscClosesOneWindowReused) {
    write("a.bmp", solid_bmp(200, 100, 0, 0, 255));
    write("broken.bmp", Bytes(300, 0x42));
    start();
    show("broken.bmp");
    // No reader knows it: no place among the pictures either.
    EXPECT_EQ(text(), "broken.bmp");
    // The text is drawn in light pixels at the top-left.
    bool found = false;
    for (int y = 0; y < 16 && !found; ++y)
        for (int x = 0; x < 120 && !found; ++x) found = GetRValue(pixel(x, y)) > 128;
    EXPECT_TRUE(found);
    HWND first = picture();
    show("a.bmp");
    EXPECT_EQ(picture(), first);
    // At the view's corner when new.
    key(VK_ESCAPE);
    ASSERT_FALSE(IsWindow(picture()));
    SetWindowPos(main, nullptr, 70, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump(main);
    show("a.bmp");
    RECT corner{}, place{};
    GetWindowRect(view, &corner);
    GetWindowRect(picture(), &place);
    EXPECT_EQ(place.left, corner.left);
    EXPECT_EQ(place.top, corner.top);
}

TEST_F(PictureWindow, FullScreenTakesTheMonitorAndEscLeavesItFirst) {
    write("a.bmp", solid_bmp(200, 100, 0, 0, 255));
    start();
    show("a.bmp");
    RECT before{};
    GetWindowRect(picture(), &before);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(picture(), MONITOR_DEFAULTTONEAREST), &monitor);
    for (WPARAM toggle : {WPARAM(VK_RETURN), WPARAM(VK_F11), WPARAM(0)}) {
        SCOPED_TRACE(toggle);
        if (toggle) key(toggle);
        else SendMessageA(picture(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        RECT place{};
        GetWindowRect(picture(), &place);
        EXPECT_TRUE(EqualRect(&place, &monitor.rcMonitor));
        EXPECT_FALSE(GetWindowLongPtrA(picture(), GWL_STYLE) & WS_CAPTION);
        const SIZE size = client();
        EXPECT_EQ(pixel(2, 2), RGB(0, 0, 0));
        EXPECT_EQ(pixel(size.cx / 2, size.cy / 2), kRed);
        key(VK_ESCAPE);
        ASSERT_TRUE(IsWindow(picture()));
        GetWindowRect(picture(), &place);
        EXPECT_TRUE(EqualRect(&place, &before));
    }
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(picture()));
}

TEST_F(PictureWindow, KeysInThePictureWindowAreItsOwn) {
    write("a.bmp", solid_bmp(200, 100, 0, 0, 255));
    write("b.bmp", solid_bmp(200, 100, 0, 0, 255));
    make_files(30);
    start();
    show("a.bmp");
    const int box = settings.IconSizeX;
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    // The grid's keys (+ a larger box, Down a row, Backspace the parent)
    // do not reach the view from here.
    const std::wstring shown = state->folderPath;
    character('+');
    key(VK_DOWN);
    key(VK_ADD);
    key(VK_BACK);
    EXPECT_EQ(settings.IconSizeX, box);
    EXPECT_EQ(current_name(), "a.bmp");
    EXPECT_EQ(std::wstring(state->folderPath), shown);
    // In the main window they are the grid's again.
    PostMessageA(main, WM_KEYDOWN, VK_DOWN, 0);
    pump(main, accelerators);
    EXPECT_NE(current_name(), "a.bmp");
}

TEST_F(PictureWindow, PhotosStoredTurnedAreShownUprightUnlessTheSettingsSayAsStored) {
    ExifLayout turned;
    turned.orientation = 6;  // a quarter turn: stored 60 x 40, upright 40 x 60
    write("turned.jpg", jpeg_with_exif(flat_jpeg(60, 40, 250, 10, 10), tiff_with_orientation(turned)));
    for (const char* orientation : {"1", "0"}) {
        SCOPED_TRACE(orientation);
        start(std::string("[picture]\r\nOrientation=") + orientation + "\r\n");
        show("turned.jpg");
        int width = 0, height = 0;
        ASSERT_TRUE(PictureWindowPictureSize(picture(), &width, &height));
        EXPECT_EQ(width, *orientation == '1' ? 40 : 60);
        EXPECT_EQ(height, *orientation == '1' ? 60 : 40);
        EXPECT_EQ(client().cy, height);
        DestroyWindow(picture());
        close_main();
    }
}

TEST_F(PictureWindow, PluginThatNeverReturnsLeavesEscWorking) {
    const std::string plugins = folder.file("plugins");
    ASSERT_TRUE(CreateDirectoryA(plugins.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(KVPIC_PLUGIN, (plugins + "\\kvpic.spi").c_str(), FALSE)) << KVPIC_PLUGIN;
    const std::vector<BYTE> kvp = kvpic_file('N', 4, 4);
    write("a.kvp", Bytes(kvp.begin(), kvp.end()));
    KvpicCallEvents events;
    ASSERT_TRUE(events.made());
    start("[susie]\r\nUse=1\r\nDir=" + plugins + "\r\n");
    command(IDM_MOVE_HOME);
    for (int i = 0; i < 5 && current_name() != "a.kvp"; ++i) command(IDM_MOVE_RIGHT);
    ASSERT_EQ(current_name(), "a.kvp");
    command(IDM_VIEW_PICTURE);
    ASSERT_TRUE(IsWindow(picture()));
    ASSERT_EQ(WaitForSingleObject(events.inside.handle, 5000), WAIT_OBJECT_0);
    // A call is inside the plug-in and stays there: Esc closes at once.
    const DWORD before = GetTickCount();
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(picture()));
    EXPECT_LT(GetTickCount() - before, 1000u);
    // A new window meanwhile is no trouble either.
    command(IDM_VIEW_PICTURE);
    ASSERT_TRUE(IsWindow(picture()));
    key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(picture()));
    SetEvent(events.go.handle);
    WaitForSingleObject(events.left.handle, 5000);
}

}  // namespace
