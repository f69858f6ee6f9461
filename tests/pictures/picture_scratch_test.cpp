// Thumbnails made through memory used again: the same pixels as from fresh
// zero-filled blocks, no new memory of a picture's size, and a bound on what
// stays kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "allocation_meter.h"
#include "bmp_builder.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"
#include "pictures/jpeg_reader.h"
#include "pictures/picture_loader.h"
#include "support/test_support.h"
#include "pictures/picture_scratch.h"
#include "pictures/resampler.h"

namespace {

std::uint8_t wave(int x, int y, int k) { return std::uint8_t((x * (7 + k) + y * (13 - k) + x * y / 5) & 0xFF); }

Bytes jpeg_picture(int width, int height, J_COLOR_SPACE space, bool progressive = false) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.color_space = space;
    picture.progressive = progressive;
    const int components = jpeg_components(space);
    picture.pixel = [components](int x, int y, std::uint8_t* samples) {
        for (int k = 0; k < components; ++k) samples[k] = wave(x, y, k);
    };
    return encode_jpeg(picture);
}

// Rows of the PNG's own bytes, `bytes_per_row` wide, made of the wave.
Bytes png_picture(png_uint_32 width, png_uint_32 height, int color_type, int bit_depth, std::size_t bytes_per_row,
                  bool interlaced = false, int palette_entries = 0) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.color_type = color_type;
    picture.bit_depth = bit_depth;
    picture.interlaced = interlaced;
    for (int i = 0; i < palette_entries; ++i) {
        picture.palette.push_back(png_color{wave(i, 1, 0), wave(i, 2, 1), wave(i, 3, 2)});
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        Bytes row(bytes_per_row);
        for (std::size_t i = 0; i < bytes_per_row; ++i) row[i] = wave(int(i), int(y), 0);
        // Indices beyond the palette are no picture: 8-bit rows keep to it.
        if (color_type == PNG_COLOR_TYPE_PALETTE && bit_depth == 8) {
            for (auto& index : row) index = std::uint8_t(index % palette_entries);
        }
        picture.rows.push_back(row);
    }
    return encode_png(picture);
}

Bytes bmp_picture(std::int32_t width, std::int32_t height, std::uint16_t bits, int palette_entries = 0,
                  std::size_t cut_to = 0) {
    BmpFile bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bit_count = bits;
    bmp.clr_used = std::uint32_t(palette_entries);
    for (int i = 0; i < palette_entries; ++i) bmp.palette.push_back(RGBQUAD{wave(i, 4, 0), wave(i, 5, 1), wave(i, 6, 2), 0});
    const std::size_t rows = std::size_t(height < 0 ? -height : height);
    bmp.pixels.resize(std::size_t(packed_dib_row_bytes(std::uint32_t(width), bits)) * rows);
    for (std::size_t i = 0; i < bmp.pixels.size(); ++i) bmp.pixels[i] = wave(int(i % 251), int(i / 251), 1);
    Bytes bytes = make_bmp_bytes(bmp);
    if (cut_to) bytes.resize(cut_to);
    return bytes;
}

// A run-length picture: runs, an absolute run, a delta and end of line.
Bytes rle8_picture() {
    BmpFile bmp;
    bmp.width = 40;
    bmp.height = 30;
    bmp.bit_count = 8;
    bmp.compression = BI_RLE8;
    bmp.clr_used = 16;
    for (int i = 0; i < 16; ++i) bmp.palette.push_back(RGBQUAD{BYTE(i * 16), BYTE(255 - i * 9), BYTE(i * 5), 0});
    for (int y = 0; y < 30; ++y) {
        bmp.pixels.insert(bmp.pixels.end(), {BYTE(5 + y % 7), BYTE(y % 16), 0, 4, 1, 2, 3, 4, 0, 2, 3, 0, 0, 0});
    }
    bmp.pixels.insert(bmp.pixels.end(), {0, 1});
    return make_bmp_bytes(bmp);
}

Bytes bitmap_bytes(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || !bm.bmBits) return {};
    const BYTE* bits = static_cast<const BYTE*>(bm.bmBits);
    Bytes bytes(bits, bits + std::size_t(bm.bmWidth) * std::size_t(bm.bmHeight) * 4);
    bytes.push_back(BYTE(bm.bmWidth));  // the size counts too
    bytes.push_back(BYTE(bm.bmHeight));
    return bytes;
}

// The thumbnail through the readers' outside contract: a fresh zero-filled
// block, a JPEG in the corner of its full size.
Bytes thumbnail_from_fresh_block(const std::string& path, int box_width, int box_height) {
    int factor = 1;
    PackedDibOwner block(read_picture_file(picture_path(path).c_str(), box_width, box_height, &factor));
    if (!block.packed) return {};
    auto part = [factor](LONG side) {
        const LONG whole = side < 0 ? -side : side;
        return int(std::max<LONG>(whole / factor, std::min<LONG>(whole, 1)));
    };
    const int w = part(block.header().biWidth), h = part(block.header().biHeight);
    ThumbnailSize target = fit_into_box(w, h, box_width, box_height);
    HBITMAP bitmap = scale_packed_dib(block.packed, w, h, target.width, target.height);
    Bytes bytes = bitmap_bytes(bitmap);
    if (bitmap) DeleteObject(bitmap);
    return bytes;
}

// Every buffer full of what a brighter picture might have left.
void fill_with_leftovers(PictureScratch* scratch) {
    for (ScratchBuffer* buffer : {&scratch->block, &scratch->rows, &scratch->converted, &scratch->scaled_rows}) {
        void* bytes = scratch_take(buffer, std::size_t(4) << 20);
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0xA5, std::size_t(4) << 20);
    }
}

struct PictureCase {
    const char* name;
    Bytes bytes;
};

TEST(PictureScratch, ThumbnailsThroughUsedMemoryAreThoseOfFreshBlocks) {
    const PictureCase cases[] = {
        // JPEG: reduced with a partial last column and row, gray, CMYK, progressive.
        {"colour.jpg", jpeg_picture(1603, 1201, JCS_RGB)},
        // Sides the factor divides: decoded straight into the block's rows.
        {"whole_blocks.jpg", jpeg_picture(1600, 1200, JCS_RGB)},
        {"gray_whole_blocks.jpg", jpeg_picture(640, 480, JCS_GRAYSCALE)},
        {"gray.jpg", jpeg_picture(333, 222, JCS_GRAYSCALE)},
        {"cmyk.jpg", jpeg_picture(203, 101, JCS_CMYK)},
        {"progressive.jpg", jpeg_picture(401, 299, JCS_RGB, true)},
        // PNG: rows decoded straight into the block with filler at their
        // ends, converted rows, 2-bit indices ORed into place, interlaced.
        {"rgb.png", png_picture(301, 77, PNG_COLOR_TYPE_RGB, 8, 903)},
        {"rgba.png", png_picture(50, 41, PNG_COLOR_TYPE_RGB_ALPHA, 8, 200)},
        {"gray.png", png_picture(33, 20, PNG_COLOR_TYPE_GRAY, 8, 33)},
        {"gray_alpha.png", png_picture(35, 19, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 70)},
        {"palette2.png", png_picture(37, 11, PNG_COLOR_TYPE_PALETTE, 2, 10, false, 4)},
        {"palette8_interlaced.png", png_picture(45, 30, PNG_COLOR_TYPE_PALETTE, 8, 45, true, 200)},
        {"rgb16_interlaced.png", png_picture(21, 13, PNG_COLOR_TYPE_RGB, 16, 126, true)},
        // BMP: filler at row ends, a colour table, top-down, files cut short
        // (the missing rows are black), run-length.
        {"rgb24.bmp", bmp_picture(301, 200, 24)},
        {"indexed.bmp", bmp_picture(129, 90, 8, 256)},
        {"four_bit.bmp", bmp_picture(77, 31, 4, 16)},
        {"top_down.bmp", bmp_picture(64, -48, 24)},
        {"cut.bmp", bmp_picture(300, 300, 24, 0, 54 + 300 * 904 / 2 + 17)},
        {"cut_top_down.bmp", bmp_picture(300, -300, 24, 0, 54 + 300 * 904 / 2 + 17)},
        {"runs.bmp", rle8_picture()},
    };
    struct Box {
        int width, height;
    };
    // 100 x 300 stretches some pictures taller than they are.
    const Box boxes[] = {{128, 128}, {100, 300}, {0, 0}};
    TempDir dir;
    PictureScratch scratch{};
    fill_with_leftovers(&scratch);
    for (const Box& box : boxes) {
        for (const PictureCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " in " << box.width << " x " << box.height);
            std::string path = dir.file(c.name);
            ASSERT_TRUE(write_file_bytes(path, c.bytes));
            Bytes expected = thumbnail_from_fresh_block(path, box.width, box.height);
            ASSERT_FALSE(expected.empty());
            ThumbnailResult result{};
            ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), box.width, box.height, &result, nullptr, &scratch), 1);
            EXPECT_TRUE(bitmap_bytes(result.bitmap) == expected);
            if (result.bitmap) DeleteObject(result.bitmap);
        }
    }
    picture_scratch_free(&scratch);
}

TEST(PictureScratch, SecondPictureTakesNoNewMemoryOfItsSize) {
    if (!allocation_meter_available()) GTEST_SKIP() << "this build cannot count allocations";
    TempDir dir;
    const PictureCase cases[] = {
        {"photo.bmp", bmp_picture(1600, 1200, 24)},  // a 5.8 MB block
        {"photo.png", png_picture(1000, 800, PNG_COLOR_TYPE_RGB_ALPHA, 8, 4000, true)},  // 3.2 MB of rows
        {"photo.jpg", jpeg_picture(1600, 1200, JCS_RGB)},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        PictureScratch scratch{};
        ThumbnailResult first{}, second{};
        ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &first, nullptr, &scratch), 1);
        allocation_meter_start();
        ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &second, nullptr, &scratch), 1);
        // Decoder state, a few rows and the thumbnail itself.
        EXPECT_LT(allocation_meter_peak_bytes(), std::uint64_t(512) << 10);
        EXPECT_TRUE(bitmap_bytes(first.bitmap) == bitmap_bytes(second.bitmap));
        DeleteObject(first.bitmap);
        DeleteObject(second.bitmap);
        picture_scratch_free(&scratch);
    }
}

TEST(PictureScratch, WhatIsFarLargerThanUsualIsGivenBack) {
    PictureScratch scratch{};
    ASSERT_NE(scratch_take(&scratch.block, std::size_t(36) << 20), nullptr);  // a 12-megapixel BMP
    ASSERT_NE(scratch_take(&scratch.rows, std::size_t(20) << 20), nullptr);
    picture_scratch_trim(&scratch);
    EXPECT_EQ(scratch.block.capacity, std::size_t(36) << 20);
    EXPECT_EQ(scratch.rows.capacity, std::size_t(20) << 20);
    // A smaller request keeps the memory it has.
    void* block = scratch.block.bytes;
    EXPECT_EQ(scratch_take(&scratch.block, 1000), block);
    ASSERT_NE(scratch_take(&scratch.converted, std::size_t(10) << 20), nullptr);
    picture_scratch_trim(&scratch);
    EXPECT_EQ(scratch.block.bytes, nullptr);
    EXPECT_EQ(scratch.rows.capacity + scratch.converted.capacity + scratch.scaled_rows.capacity, 0u);
    // One of several decoders keeps only its share.
    scratch.kept_most = std::size_t(16) << 20;
    ASSERT_NE(scratch_take(&scratch.block, std::size_t(20) << 20), nullptr);
    picture_scratch_trim(&scratch);
    EXPECT_EQ(scratch.block.bytes, nullptr);
    picture_scratch_free(&scratch);
}

// A flat gray JPEG of more than 2^28 pixels: its full-size block would be
// larger than any Korvane makes, its 1/8 decode is 8 MB. Made from the
// entropy data of a 16 x 16 one: four blocks of "no change, end of block"
// are exactly three bytes, repeated for every four blocks of the large one.
Bytes flat_gray_panorama(std::uint16_t width, std::uint16_t height) {
    JpegPicture tile;
    tile.width = 16;
    tile.height = 16;
    tile.color_space = JCS_GRAYSCALE;
    tile.pixel = [](int, int, std::uint8_t* samples) { samples[0] = 128; };
    Bytes bytes = encode_jpeg(tile);
    std::size_t scan_data = 0;
    for (std::size_t i = 2; i + 4 < bytes.size();) {
        if (bytes[i] != 0xFF) return {};
        const std::size_t length = std::size_t(bytes[i + 2]) << 8 | bytes[i + 3];
        if (bytes[i + 1] == 0xDA) {
            scan_data = i + 2 + length;
            break;
        }
        i += 2 + length;
    }
    if (!scan_data || bytes.size() != scan_data + 3 + 2) return {};
    const Bytes four_blocks(bytes.begin() + std::ptrdiff_t(scan_data), bytes.begin() + std::ptrdiff_t(scan_data) + 3);
    bytes.resize(scan_data);
    patch_jpeg_size(bytes, width, height);
    const std::size_t blocks = std::size_t((width + 7) / 8) * std::size_t((height + 7) / 8);
    if (blocks % 4) return {};
    bytes.reserve(bytes.size() + blocks / 4 * 3 + 2);
    for (std::size_t i = 0; i < blocks / 4; ++i) bytes.insert(bytes.end(), four_blocks.begin(), four_blocks.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

TEST(PictureScratch, PanoramaBeyondAFullSizeBlockGetsItsThumbnail) {
    const Bytes panorama = flat_gray_panorama(65000, 4160);  // 270 million pixels
    ASSERT_FALSE(panorama.empty());
    TempDir dir;
    std::string path = dir.file("panorama.jpg");
    ASSERT_TRUE(write_file_bytes(path, panorama));

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    int factor = 0;
    EXPECT_EQ(read_jpeg(file, 128, 128, &factor), nullptr);  // a full-size block cannot be made
    std::fclose(file);

    PictureScratch scratch{};
    ThumbnailResult result{};
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &result, nullptr, &scratch), 1);
    EXPECT_EQ(result.width, 65000);
    EXPECT_EQ(result.height, 4160);
    BITMAP bm{};
    ASSERT_TRUE(result.bitmap && GetObject(result.bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 128);
    EXPECT_EQ(bm.bmHeight, 8);  // 8125 x 520 decoded, fitted
    const BYTE* pixels = static_cast<const BYTE*>(bm.bmBits);
    int off = 0;
    for (int i = 0; i < bm.bmWidth * bm.bmHeight; ++i) off += pixels[4 * i] != 128 || pixels[4 * i + 2] != 128;
    EXPECT_EQ(off, 0);
    DeleteObject(result.bitmap);
    picture_scratch_free(&scratch);
}

}  // namespace
