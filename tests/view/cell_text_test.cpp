#include "view/cell_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string size_text(std::uint64_t bytes) {
    char text[kCellTextSize];
    FormatSizeText(std::uint32_t(bytes >> 32), std::uint32_t(bytes), text);
    return text;
}

std::string dimensions_text(int width, int height) {
    char text[kCellTextSize];
    FormatDimensionsText(width, height, text);
    return text;
}

TEST(CellText, SizeRoundsUpToKilobytesThenTruncatesToMegabytes) {
    EXPECT_EQ(size_text(0), "");
    EXPECT_EQ(size_text(1), "1KB");
    EXPECT_EQ(size_text(1024), "1KB");
    EXPECT_EQ(size_text(1025), "2KB");
    EXPECT_EQ(size_text(1u << 20), "1024KB");
    EXPECT_EQ(size_text((1u << 20) + 1), "1MB");
    EXPECT_EQ(size_text(5000000), "4MB");
    EXPECT_EQ(size_text(3ull << 30), "3072MB");            // needs the high half
    EXPECT_EQ(size_text(~0ull), "17592186044416MB");       // beyond a 32-bit count
}

TEST(CellText, DimensionsNeedBothSides) {
    EXPECT_EQ(dimensions_text(640, 480), "640x480");
    EXPECT_EQ(dimensions_text(0, 480), "");
    EXPECT_EQ(dimensions_text(640, 0), "");
    EXPECT_EQ(dimensions_text(-2147483647 - 1, -1), "-2147483648x-1");
}

}  // namespace
