// A palette picture with a gamma chunk: its colour table is gamma corrected
// like any other pixel, whether the file is interlaced or not. libpng
// revisions differ here (a stale uncorrected palette), which is why every
// build links the same libpng.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "pictures/png_reader.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"

namespace {

PngPicture linear_palette_picture(bool interlaced) {
    PngPicture picture;
    picture.width = 13;  // odd sizes leave some Adam7 passes short
    picture.height = 11;
    picture.color_type = PNG_COLOR_TYPE_PALETTE;
    picture.interlaced = interlaced;
    picture.gamma = 1.0;
    for (int j = 0; j < 16; ++j) picture.palette.push_back({png_byte(17 * j), png_byte(153), png_byte(255 - 9 * j)});
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        Bytes row;
        for (png_uint_32 x = 0; x < picture.width; ++x) row.push_back(std::uint8_t((3 * x + 5 * y) % 16));
        picture.rows.push_back(row);
    }
    return picture;
}

// Colour table and pixel rows of the block.
Bytes read_body(const Bytes& png) {
    TempDir dir;
    std::FILE* file = open_picture_bytes(dir, "palette.png", png);
    if (!file) return {};
    PackedDib block = read_png(file);
    std::fclose(file);
    if (!block) return {};
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    const BYTE* start = static_cast<const BYTE*>(block) + 40;
    Bytes body(start, start + 4 * std::size_t(header->biClrUsed) + header->biSizeImage);
    GlobalFree(block);
    return body;
}

TEST(PngGammaPalette, LinearPaletteIsCorrectedInterlacedOrNot) {
    PngPicture picture = linear_palette_picture(false);
    Bytes plain = read_body(encode_png(picture));
    Bytes interlaced = read_body(encode_png(linear_palette_picture(true)));
    ASSERT_EQ(plain.size(), 4 * 16 + 11 * 16u);
    EXPECT_EQ(interlaced, plain);
    // From a linear file to a 2.2 screen: 255 x (v / 255) ^ (1 / 2.2); an
    // uncorrected green would stay 153 instead of 202.
    auto corrected = [](png_byte v) { return 255 * std::pow(v / 255.0, 1 / 2.2); };
    for (int j = 0; j < 16; ++j) {
        const png_color& colour = picture.palette[j];
        SCOPED_TRACE(j);
        EXPECT_NEAR(plain[4 * j + 0], corrected(colour.blue), 1.0);
        EXPECT_NEAR(plain[4 * j + 1], corrected(colour.green), 1.0);
        EXPECT_NEAR(plain[4 * j + 2], corrected(colour.red), 1.0);
        EXPECT_EQ(plain[4 * j + 3], 0);
    }
    // The indices themselves stay as they were, bottom row first.
    EXPECT_EQ(plain[4 * 16], (3 * 0 + 5 * 10) % 16);
}

}  // namespace
