// One cell composed into a memory bitmap and read back pixel by pixel.
#include "gui_fixture.h"

#include "folder/thumbnail_lock.h"
#include "view/cell_painting.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// A top-down 32-bit DIB section with its memory DC, so pixels read back exactly.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    DWORD* pixels = nullptr;
    int width, height;
    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels), nullptr, 0);
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const {
        GdiFlush();
        DWORD p = pixels[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    bool contains(int left, int top, int right, int bottom, COLORREF colour) const {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (at(x, y) == colour) return true;
        return false;
    }
    // 1 when some pixel of the rectangle is not background.
    bool drawn(int left, int top, int right, int bottom, COLORREF background) const {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (at(x, y) != background) return true;
        return false;
    }
};

// A bitmap of one colour with its top-left corner box in another.
HBITMAP two_colour_bitmap(int width, int height, COLORREF colour, int corner, COLORREF cornerColour) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    brush = CreateSolidBrush(cornerColour);
    RECT box{0, 0, corner, corner};
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    SelectObject(dc, previous);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

class CellPainting : public GuiTest {
protected:
    FolderItem* subject = nullptr;
    CellSize cell{};

    // A 128 x 128 box: m = 5, f = 15, the cell 138 x 183.
    void SetUp() override {
        make_file("picture.dat", 5000000);
        start("[size]\r\nIconSizeX=128\r\nIconSizeY=128\r\nIconSpace=10\r\n"
              "[color]\r\nForcusColor=255\r\nSizeColor=65280\r\nPictColor=16711680\r\nFileNameColor=0\r\n");
        subject = item(1);
        ASSERT_NE(subject, nullptr);
        ASSERT_TRUE(ComputeCellSize(settings, &cell));
        ASSERT_EQ(cell.width, 138);
        ASSERT_EQ(cell.height, 183);
        state->currentItem = nullptr;  // drawn plain unless a test says otherwise
    }
    void TearDown() override {
        state->currentItem = nullptr;
        GuiTest::TearDown();
    }
    void paint(Canvas& canvas) { PaintCell(canvas.dc, 0, 0, cell.width, cell.height, state, subject); }
};

TEST_F(CellPainting, ThumbnailIsCentredInTheBoxAndDrawnUnblended) {
    subject->thumbnail.bitmap = two_colour_bitmap(100, 50, RGB(0, 200, 0), 0, 0);
    subject->thumbnail.width = 1000;
    subject->thumbnail.height = 500;
    Canvas canvas(cell.width, cell.height);
    paint(canvas);
    // The box is at (5, 20); the 100 x 50 picture at (14, 39) inside it.
    EXPECT_EQ(canvas.at(19, 59), RGB(0, 200, 0));
    EXPECT_EQ(canvas.at(118, 108), RGB(0, 200, 0));
    EXPECT_EQ(canvas.at(18, 59), kWhite);
    EXPECT_EQ(canvas.at(19, 58), kWhite);
    EXPECT_EQ(canvas.at(119, 108), kWhite);
    EXPECT_EQ(canvas.at(118, 109), kWhite);
    // The current item's cell has the focus colour around the same picture.
    state->currentItem = subject;
    paint(canvas);
    EXPECT_EQ(canvas.at(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(18, 59), RGB(255, 0, 0));
    EXPECT_EQ(canvas.at(60, 80), RGB(0, 200, 0));
}

TEST_F(CellPainting, ALargerThumbnailIsCroppedFromItsTopLeft) {
    subject->thumbnail.bitmap = two_colour_bitmap(200, 150, RGB(0, 0, 200), 128, RGB(0, 200, 0));
    Canvas canvas(cell.width, cell.height);
    paint(canvas);
    EXPECT_EQ(canvas.at(5, 20), RGB(0, 200, 0));
    EXPECT_EQ(canvas.at(132, 147), RGB(0, 200, 0));
    EXPECT_FALSE(canvas.contains(0, 0, cell.width, cell.height, RGB(0, 0, 200)));
    EXPECT_EQ(canvas.at(133, 20), kWhite);
}

TEST_F(CellPainting, OnTheHighlightACaptionOfTheFillsOwnColourIsStillDrawnApart) {
    Canvas canvas(cell.width, cell.height);
    subject->thumbnail.width = 640;
    subject->thumbnail.height = 480;
    const COLORREF pict = settings.PictColor;
    settings.PictColor = settings.ForcusColor;  // as close as the defaults' blue on blue, closer
    state->currentItem = subject;
    paint(canvas);
    settings.PictColor = pict;
    EXPECT_TRUE(canvas.drawn(5, 163, 133, 178, settings.ForcusColor)) << "the dimensions line shows";
    EXPECT_EQ(canvas.at(2, 2), settings.ForcusColor) << "no focus mark for a selection of one";
}

TEST_F(CellPainting, InASelectionOfSeveralSelectedCellsAreFilledAndTheFocusIsFramed) {
    Canvas canvas(cell.width, cell.height);
    state->selectionMarked = 1;
    struct Case {
        int selected, focused;
        COLORREF fill, edge;
    } cases[] = {
        {1, 0, settings.ForcusColor, settings.ForcusColor},
        {1, 1, settings.ForcusColor, RGB(0, 0, 0)},  // the mark stands out on red
        {0, 1, kWhite, RGB(0, 0, 0)},                // focused, taken out of the set
        {0, 0, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected * 2 + c.focused);
        subject->selection_marks = c.selected ? ITEM_SELECTED : 0;
        state->currentItem = c.focused ? subject : nullptr;
        paint(canvas);
        EXPECT_EQ(canvas.at(60, 3), c.fill);
        EXPECT_EQ(canvas.at(60, 1), c.edge);
        EXPECT_EQ(canvas.at(1, 60), c.edge);
    }
    subject->selection_marks = 0;
    state->selectionMarked = 0;
}

TEST_F(CellPainting, TextLinesShowOnlyWhatTheItemHas) {
    Canvas canvas(cell.width, cell.height);
    subject->thumbnail.width = subject->thumbnail.height = 0;
    paint(canvas);
    EXPECT_TRUE(canvas.drawn(5, 5, 133, 20, kWhite));       // name
    EXPECT_TRUE(canvas.drawn(5, 148, 133, 163, kWhite));    // 4MB
    EXPECT_FALSE(canvas.drawn(5, 163, 133, 183, kWhite));   // no dimensions yet
    subject->thumbnail.width = 640;
    subject->thumbnail.height = 480;
    paint(canvas);
    EXPECT_TRUE(canvas.drawn(5, 163, 133, 178, kWhite));
    // Right-aligned: the size text ends at the box's right edge, far from its left.
    EXPECT_FALSE(canvas.drawn(5, 148, 60, 163, kWhite));
    // A folder-like item of size 0 has no size line.
    subject->size_high = subject->size_low = 0;
    subject->thumbnail.width = subject->thumbnail.height = 0;
    paint(canvas);
    EXPECT_FALSE(canvas.drawn(5, 148, 133, 183, kWhite));
}

TEST_F(CellPainting, WithoutAThumbnailTheShellIconSitsAtTheBoxCorner) {
    Canvas canvas(cell.width, cell.height);
    paint(canvas);
    EXPECT_NE(subject->icon_index, -1);
    ASSERT_NE(paintResources.systemImageList, nullptr);
    int w = 0, h = 0;
    ImageList_GetIconSize(paintResources.systemImageList, &w, &h);
    EXPECT_TRUE(canvas.drawn(5, 20, 5 + w, 20 + h, kWhite));
    // Nothing of it outside its own size.
    EXPECT_FALSE(canvas.drawn(5 + w, 20, 133, 148, kWhite));
    EXPECT_FALSE(canvas.drawn(5, 20 + h, 133, 148, kWhite));
}

// A decoder storing: holds the thumbnail lock until it sees the item's icon
// looked up, 3 s at most.
struct LockHolder {
    FolderItem* item;
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    LONG icon_seen_under_lock = 0;
};

DWORD WINAPI hold_the_lock(void* parameter) {
    auto* holder = static_cast<LockHolder*>(parameter);
    ThumbnailLock lock;
    SetEvent(holder->held);
    for (int waited = 0; waited < 3000; waited += 10) {
        if (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&holder->item->icon_index), -1, -1) != -1) {
            holder->icon_seen_under_lock = 1;
            break;
        }
        Sleep(10);
    }
    return 0;
}

// The shell's icon look-ups (calls that may let messages in, a shell
// extension's among them) are made before a paint takes the thumbnail lock,
// never under it: while a decoder holds the lock, a paint of cells whose
// icons are not known yet looks them all up, then waits for the lock.
TEST_F(CellPainting, IconsAreLookedUpBeforeThePaintTakesTheThumbnailLock) {
    subject->icon_index = -1;
    paintResources.systemImageList = nullptr;
    LockHolder holder{subject};
    HANDLE thread = CreateThread(nullptr, 0, hold_the_lock, &holder, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(holder.held, 5000), WAIT_OBJECT_0);
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(holder.held);
    EXPECT_TRUE(holder.icon_seen_under_lock) << "the paint waited for the lock before it looked the icon up";
    EXPECT_NE(subject->icon_index, -1);
}

}  // namespace
