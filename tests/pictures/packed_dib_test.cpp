#include <gtest/gtest.h>

#include "pictures/packed_dib.h"

TEST(PackedDib, HeaderIsFortyBytes) {
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(sizeof(BITMAPFILEHEADER), 14u);
}
