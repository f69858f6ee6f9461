// The picture window: its size follows the picture, its scroll bars count
// pixels, a failed load says so, Esc closes it, and the accelerator keys act
// on the view while it is active.
#include "../../view/win/gui_fixture.h"

#include <algorithm>
#include <cstdint>

#include "app/picture_window.h"
#include "support/bmp_file.h"
#include "view/command_ids.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Recolours pixel (x, y), counted from the top, of a bottom-up solid_bmp.
void set_pixel(Bytes& bmp, int width, int height, int x, int y, COLORREF colour) {
    std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    std::size_t at = 54 + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3;
    bmp[at] = GetBValue(colour);
    bmp[at + 1] = GetGValue(colour);
    bmp[at + 2] = GetRValue(colour);
}

// A red picture whose top row is blue and whose left column is green, so
// that the scroll origin shows in the window's first row and column.
Bytes marked_bmp(int width, int height) {
    Bytes bmp = solid_bmp(width, height, 0, 0, 255);
    for (int x = 0; x < width; ++x) set_pixel(bmp, width, height, x, 0, kBlue);
    for (int y = 0; y < height; ++y) set_pixel(bmp, width, height, 0, y, kGreen);
    return bmp;
}

// The same picture stored top-down: a negative height in the header.
Bytes top_down_bmp(int width, int height) {
    Bytes bmp = solid_bmp(width, height, 0, 0, 255);
    std::uint32_t negative = std::uint32_t(-height);
    for (int i = 0; i < 4; ++i) bmp[22 + i] = std::uint8_t(negative >> (8 * i));
    return bmp;
}

class PictureWindow : public GuiTest {
protected:
    void TearDown() override {
        if (IsWindow(frame.pictureWindow)) DestroyWindow(frame.pictureWindow);
        GuiTest::TearDown();
    }

    void write(const std::string& name, const Bytes& bytes) {
        ASSERT_TRUE(write_file_bytes(folder.file(name), bytes)) << name;
    }

    // Makes the item with this name on disk current and asks for its picture.
    void show(const std::string& name) {
        command(IDM_MOVE_HOME);
        for (int i = 0; i < 20 && state->currentItem && name != state->currentItem->file_name; ++i)
            command(IDM_MOVE_RIGHT);
        ASSERT_NE(state->currentItem, nullptr);
        ASSERT_STREQ(state->currentItem->file_name, name.c_str());
        command(IDM_VIEW_PICTURE);
        ASSERT_TRUE(IsWindow(frame.pictureWindow));
        pump(main);
    }

    HWND picture() const { return frame.pictureWindow; }
    SIZE client() const {
        RECT rect{};
        GetClientRect(picture(), &rect);
        return SIZE{rect.right, rect.bottom};
    }
    RECT outer() const {
        RECT rect{};
        GetWindowRect(picture(), &rect);
        return rect;
    }
    SCROLLINFO bar(int which) const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(picture(), which, &info);
        return info;
    }
    bool bars_shown() const {
        return (GetWindowLongPtrA(picture(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
    }
    std::string text() const {
        char buffer[512] = "";
        GetWindowTextA(picture(), buffer, sizeof buffer);
        return buffer;
    }
    COLORREF pixel(int x, int y) const {
        UpdateWindow(picture());
        HDC dc = GetDC(picture());
        COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(picture(), dc);
        return colour;
    }
    void scroll(int which, int request) {
        SendMessageA(picture(), which == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, 0), 0);
    }
};

TEST_F(PictureWindow, ClientIsOnePixelLargerThanThePicture) {
    write("a.bmp", solid_bmp(200, 100, 0, 0, 255));
    write("b.bmp", top_down_bmp(300, 150));
    start();
    show("a.bmp");
    EXPECT_EQ(text(), folder.file("a.bmp"));
    // The new window was measured with the scroll bars it was created with;
    // a page larger than the range then hides them and the client widens
    // by their size.
    EXPECT_FALSE(bars_shown());
    SIZE size = client();
    EXPECT_EQ(size.cx, 201 + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(size.cy, 101 + GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(pixel(199, 99), kRed);
    EXPECT_EQ(pixel(200, 50), kWhite);
    EXPECT_EQ(pixel(100, 100), kWhite);
    // Without bars the measure is exact; a top-down picture counts by the
    // magnitude of its height.
    show("b.bmp");
    EXPECT_FALSE(bars_shown());
    size = client();
    EXPECT_EQ(size.cx, 301);
    EXPECT_EQ(size.cy, 151);
    EXPECT_EQ(pixel(299, 149), kRed);
    EXPECT_EQ(pixel(300, 150), kWhite);
}

TEST_F(PictureWindow, LargerPictureScrollsByPixels) {
    // Larger than the screen: the system keeps the window to its largest size.
    write("big.bmp", marked_bmp(1600, 1300));
    start();
    show("big.bmp");
    ASSERT_TRUE(bars_shown());
    SIZE size = client();
    ASSERT_LT(size.cx, 1600);
    ASSERT_LT(size.cy, 1300);
    // A smaller window: the pages follow the client.
    RECT place = outer();
    SetWindowPos(picture(), nullptr, 0, 0, place.right - place.left - size.cx + 400,
                 place.bottom - place.top - size.cy + 300, SWP_NOMOVE | SWP_NOZORDER);
    size = client();
    SCROLLINFO vertical = bar(SB_VERT), horizontal = bar(SB_HORZ);
    EXPECT_EQ(vertical.nMin, 0);
    EXPECT_EQ(vertical.nMax, 1300);
    EXPECT_EQ(int(vertical.nPage), size.cy);
    EXPECT_EQ(horizontal.nMax, 1600);
    EXPECT_EQ(int(horizontal.nPage), size.cx);
    const int page = size.cy;
    const int last = 1300 - page + 1;  // the bar's own clamp
    struct Step {
        int request;
        int position;
    };
    const Step steps[] = {
        {SB_LINEDOWN, 1},
        {SB_LINEDOWN, 2},
        {SB_PAGEDOWN, 2 + page},
        {SB_LINEUP, 1 + page},
        {SB_PAGEUP, 1},
        {SB_PAGEUP, 0},  // at least 0
        // The thumb dragged to the top leaves the picture one pixel down.
        {SB_THUMBTRACK, 1},
        {SB_LINEUP, 0},
        {SB_LINEUP, 0},
        {SB_THUMBPOSITION, 0},
        {SB_BOTTOM, 0},
        {SB_ENDSCROLL, 0},
        {SB_PAGEDOWN, page},
        {SB_PAGEDOWN, 2 * page},
        {SB_PAGEDOWN, 3 * page},
        {SB_PAGEDOWN, last},
        {SB_PAGEDOWN, last},
        {SB_TOP, last},
    };
    for (const Step& step : steps) {
        scroll(SB_VERT, step.request);
        EXPECT_EQ(bar(SB_VERT).nPos, step.position) << "request " << step.request;
    }
    // The window's first row and column show the scroll origin.
    for (int i = 0; i < 4; ++i) scroll(SB_VERT, SB_PAGEUP);
    ASSERT_EQ(bar(SB_VERT).nPos, 0);
    EXPECT_EQ(pixel(5, 0), kBlue);
    EXPECT_EQ(pixel(0, 5), kGreen);
    scroll(SB_VERT, SB_LINEDOWN);
    scroll(SB_HORZ, SB_LINERIGHT);
    EXPECT_EQ(bar(SB_HORZ).nPos, 1);
    EXPECT_EQ(pixel(5, 0), kRed);
    EXPECT_EQ(pixel(0, 5), kRed);
    scroll(SB_HORZ, SB_PAGERIGHT);
    EXPECT_EQ(bar(SB_HORZ).nPos, 1 + size.cx);
}

TEST_F(PictureWindow, AnotherPictureKeepsThePlaceAndResetsScrolling) {
    write("big.bmp", marked_bmp(1600, 1300));
    write("small.bmp", solid_bmp(200, 100, 0, 0, 255));
    start();
    show("big.bmp");
    SetWindowPos(picture(), nullptr, 300, 200, 600, 500, SWP_NOZORDER);
    pump(main);
    scroll(SB_VERT, SB_PAGEDOWN);
    scroll(SB_HORZ, SB_PAGEDOWN);
    ASSERT_GT(bar(SB_VERT).nPos, 0);
    ASSERT_GT(bar(SB_HORZ).nPos, 0);
    HWND first = picture();
    show("small.bmp");
    EXPECT_EQ(picture(), first);
    EXPECT_EQ(text(), folder.file("small.bmp"));
    RECT place = outer();
    EXPECT_EQ(place.left, 300);
    EXPECT_EQ(place.top, 200);
    EXPECT_LT(place.right - place.left, 600);
    EXPECT_EQ(bar(SB_VERT).nPos, 0);
    EXPECT_EQ(bar(SB_HORZ).nPos, 0);
    EXPECT_EQ(pixel(0, 0), kRed);
    // And back to the large one: both bars start at 0 again.
    scroll(SB_VERT, SB_LINEDOWN);
    show("big.bmp");
    EXPECT_EQ(outer().left, 300);
    EXPECT_EQ(bar(SB_VERT).nPos, 0);
    EXPECT_EQ(pixel(5, 0), kBlue);
}

// True when something other than white and the pictures' red is drawn
// where the failure text goes.
bool has_text(HWND window) {
    UpdateWindow(window);
    HDC dc = GetDC(window);
    bool found = false;
    for (int y = 0; y < 16 && !found; ++y)
        for (int x = 0; x < 120 && !found; ++x) {
            COLORREF colour = GetPixel(dc, x, y);
            found = colour != kWhite && colour != kRed;
        }
    ReleaseDC(window, dc);
    return found;
}

TEST_F(PictureWindow, FailedLoadShowsTheTextAndKeepsTheSize) {
    write("a.bmp", solid_bmp(200, 100, 0, 0, 255));
    write("broken.bmp", Bytes(300, 0x42));
    start();
    // Into a new window, then into one that shows a picture.
    for (const char* before : {"", "a.bmp"}) {
        SCOPED_TRACE(before);
        if (*before) show(before);
        RECT place = IsWindow(picture()) ? outer() : RECT{};
        show("broken.bmp");
        if (*before) {
            RECT after = outer();
            EXPECT_EQ(after.right - after.left, place.right - place.left);
            EXPECT_EQ(after.bottom - after.top, place.bottom - place.top);
        } else {
            // As created: 100 x 100, or the system's smallest window.
            EXPECT_EQ(outer().right - outer().left, std::max(100, GetSystemMetrics(SM_CXMINTRACK)));
            EXPECT_EQ(outer().bottom - outer().top, std::max(100, GetSystemMetrics(SM_CYMINTRACK)));
        }
        EXPECT_EQ(text(), folder.file("broken.bmp"));
        EXPECT_FALSE(bars_shown());
        EXPECT_TRUE(has_text(picture()));
    }
    // A picture shows no text there.
    show("a.bmp");
    EXPECT_FALSE(has_text(picture()));
}

TEST_F(PictureWindow, EscClosesItAndTheNextCommandOpensOneAtTheViewsCorner) {
    write("a.bmp", solid_bmp(20, 10, 0, 0, 255));
    start();
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    ASSERT_NE(accelerators, nullptr);
    for (POINT mainAt : {POINT{0, 0}, POINT{70, 50}}) {
        SetWindowPos(main, nullptr, mainAt.x, mainAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        pump(main);
        show("a.bmp");
        RECT corner{};
        GetWindowRect(view, &corner);
        EXPECT_EQ(outer().left, corner.left);
        EXPECT_EQ(outer().top, corner.top);
        EXPECT_TRUE(IsWindowVisible(picture()));
        // Esc is no accelerator: it reaches the picture window through the loop.
        PostMessageA(picture(), WM_KEYDOWN, VK_ESCAPE, 0);
        pump(main, accelerators);
        EXPECT_FALSE(IsWindow(picture()));
    }
    DestroyAcceleratorTable(accelerators);
}

TEST_F(PictureWindow, DownInThePictureWindowMovesTheViewsItem) {
    write("big.bmp", marked_bmp(1600, 1300));
    make_files(30);
    start();
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    ASSERT_NE(accelerators, nullptr);
    show("big.bmp");
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    for (int key : {VK_DOWN, VK_END, VK_HOME}) {
        int was = current_index();
        PostMessageA(picture(), WM_KEYDOWN, key, 0);
        pump(main, accelerators);
        EXPECT_NE(current_index(), was) << key;
    }
    // The picture neither scrolled nor changed.
    EXPECT_EQ(bar(SB_VERT).nPos, 0);
    EXPECT_EQ(text(), folder.file("big.bmp"));
    DestroyAcceleratorTable(accelerators);
}

}  // namespace
