/*
 * These tests check the packed DIB helpers. packed_dib_fix_header fills in a missing header size,
 * colour count and image size, packed_dib_row_bytes pads rows to whole DWORDs, and the Windows
 * structures must have their file sizes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "pictures/packed_dib.h"

namespace {

// before is the header handed in; size, clr_used and size_image are what it must hold afterwards.
struct FixUpCase {
    const char* name;
    BITMAPINFOHEADER before;
    DWORD size, clr_used, size_image;  // expected after the fix-up
};

// biPlanes is 1, and every field not passed stays zero.
BITMAPINFOHEADER header(DWORD size, LONG width, LONG height, WORD bits, DWORD clr_used, DWORD size_image) {
    BITMAPINFOHEADER h{};
    h.biSize = size;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biClrUsed = clr_used;
    h.biSizeImage = size_image;
    return h;
}

// Image sizes are row bytes times rows. A 24-bit row of 10 is 30 bytes padded to 32, and times 10
// gives 320. A 1-bit row of 33 is 33 bits, 5 bytes padded to 8, and times 2 gives 16.
TEST(PackedDibFixHeader, AppliesTheThreeRules) {
    const FixUpCase cases[] = {
        {"size 0 becomes 40", header(0, 1, 1, 24, 0, 4), 40, 0, 4},
        {"other sizes stay", header(124, 1, 1, 24, 0, 4), 124, 0, 4},
        {"24-bit drops a stored colour count", header(40, 1, 1, 24, 16, 4), 40, 0, 4},
        {"16-bit drops it too", header(40, 1, 1, 16, 256, 4), 40, 0, 4},
        {"1-bit gets 2 colours", header(40, 1, 1, 1, 0, 4), 40, 2, 4},
        {"4-bit gets 16", header(40, 1, 1, 4, 0, 4), 40, 16, 4},
        {"8-bit gets 256", header(40, 1, 1, 8, 0, 4), 40, 256, 4},
        {"a stored count under 2^bits stays", header(40, 1, 1, 8, 20, 4), 40, 20, 4},
        {"24-bit 10 x 10 size", header(40, 10, 10, 24, 0, 0), 40, 0, 320},
        {"1-bit 33 x 2 size", header(40, 33, 2, 1, 0, 0), 40, 2, 16},
        {"a stored size stays", header(40, 10, 10, 24, 0, 7), 40, 0, 7},
        {"top-down rows count by magnitude", header(40, 10, -10, 24, 0, 0), 40, 0, 320},
        {"a size beyond 32 bits stays 0", header(40, INT_MAX, INT_MAX, 32, 0, 0), 40, 0, 0},
        {"a width of 0 gives 0", header(40, 0, 5, 8, 0, 0), 40, 256, 0},
    };
    for (const FixUpCase& c : cases) {
        BITMAPINFOHEADER h = c.before;
        packed_dib_fix_header(&h);
        EXPECT_EQ(h.biSize, c.size) << c.name;
        EXPECT_EQ(h.biClrUsed, c.clr_used) << c.name;
        EXPECT_EQ(h.biSizeImage, c.size_image) << c.name;
        // Width and height must come back unchanged, including a negative height.
        EXPECT_EQ(h.biWidth, c.before.biWidth) << c.name;
        EXPECT_EQ(h.biHeight, c.before.biHeight) << c.name;
    }
}

TEST(PackedDib, RowBytesAreWholeDwordsForAnyWidth) {
    EXPECT_EQ(packed_dib_row_bytes(1, 1), 4u);
    EXPECT_EQ(packed_dib_row_bytes(33, 1), 8u);
    EXPECT_EQ(packed_dib_row_bytes(3, 24), 12u);
    EXPECT_EQ(packed_dib_row_bytes(5, 4), 4u);
    // 0xFFFFFFFF pixels of 4 bytes need 0x3FFFFFFFC bytes, already a DWORD multiple, and that
    // needs more than 32 bits.
    EXPECT_EQ(packed_dib_row_bytes(0xFFFFFFFFu, 32), 0x3FFFFFFFCull);  // no 32-bit wrap
}

TEST(PackedDib, LayoutMatchesTheWindowsHeaders) {
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(sizeof(BITMAPFILEHEADER), 14u);
    EXPECT_EQ(sizeof(RGBQUAD), 4u);
}

}  // namespace
