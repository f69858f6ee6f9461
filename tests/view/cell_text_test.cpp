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

TEST(CellText, CaptionsOnAFillTooCloseInLightnessTurnBlackOrWhite) {
    struct Case {
        std::uint32_t wanted, fill, drawn;
    } cases[] = {
        {0xFF8866, 0xEE9955, 0x000000},  // the default dimensions line on the default highlight
        {0x000000, 0xEE9955, 0x000000},  // black stays on it
        {0x88CCFF, 0xEE9955, 0x88CCFF},  // light, but far enough to read
        {0x202020, 0x000000, 0xFFFFFF},  // dark on dark
        {0xF0F0F0, 0xFFFFFF, 0x000000},  // light on light
        {0x0000FF, 0x0000FF, 0x000000},  // red on red: black stands out more
        {0xFF0000, 0xFFFFFF, 0xFF0000},  // blue on white is read already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(legible_text_colour(c.wanted, c.fill), c.drawn);
    }
}
