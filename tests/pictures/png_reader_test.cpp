/*
 * Checks read_png, which turns a PNG file into one GlobalAlloc block: a 40-byte BITMAPINFOHEADER,
 * then a colour table of 4 bytes per entry, then bottom-up rows padded to 4 bytes. Each test
 * builds a picture with encode_png and passes the bytes through read_png_bytes. It then checks the
 * header with expect_header, and the pixels with memory_row or body_of. The cases cover colour
 * types and depths, alpha, gamma, interlacing, damaged trailers and files that must be refused.
 * The caller owns every block returned and frees it with GlobalFree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "pictures/png_reader.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"

namespace {

// A file that cannot be opened records a test failure and gives null. The file is closed before
// the TempDir goes out of scope.
PackedDib read_png_bytes(const Bytes& bytes) {
    TempDir dir;
    std::FILE* file = open_picture_bytes(dir, "picture.png", bytes);
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    PackedDib block = read_png(file);
    std::fclose(file);
    return block;
}

// A block's bytes after the header: colour table and pixel area together.
Bytes body_of(PackedDib block) {
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    // Skips the 40-byte header. The length is 4 bytes per table entry plus biSizeImage, the same
    // sum expect_header checks against GlobalSize.
    const BYTE* start = static_cast<const BYTE*>(block) + 40;
    return Bytes(start, start + 4 * std::size_t(header->biClrUsed) + header->biSizeImage);
}

Bytes memory_row(PackedDib block, int row) {
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    // Rows are padded to whole 32-bit words. Three 24-bit pixels: (72 + 31) / 32 x 4 = 12 bytes,
    // so 3 filler bytes. Five 4-bit pixels: (20 + 31) / 32 x 4 = 4 bytes.
    std::size_t stride = (std::size_t(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    // Row 0 is the first row in memory, which in these bottom-up blocks is the PNG's last row.
    const BYTE* start = packed_dib_pixels(block) + stride * row;
    return Bytes(start, start + stride);
}

// Besides the fields, the block's allocation must be exactly header plus table plus pixels, with
// nothing spare.
void expect_header(PackedDib block, int width, int height, int bit_count, DWORD colors, DWORD image_bytes) {
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, width);
    EXPECT_EQ(header->biHeight, height);
    EXPECT_EQ(header->biPlanes, 1);
    EXPECT_EQ(header->biBitCount, bit_count);
    EXPECT_EQ(header->biCompression, BI_RGB);
    EXPECT_EQ(header->biSizeImage, image_bytes);
    EXPECT_EQ(header->biClrUsed, colors);
    EXPECT_EQ(header->biXPelsPerMeter, 0);
    EXPECT_EQ(header->biClrImportant, 0u);
    EXPECT_EQ(GlobalSize(block), SIZE_T(40 + 4 * colors + image_bytes));
}

PngPicture rgb_3x2(int bit_depth) {
    PngPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.bit_depth = bit_depth;
    // Top row: red, green, blue; bottom row: (1, 2, 3), (4, 5, 6), (7, 8, 9).
    std::vector<std::vector<int>> rgb = {{255, 0, 0, 0, 255, 0, 0, 0, 255}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    for (const auto& row : rgb) {
        Bytes bytes;
        for (int value : row) {
            bytes.push_back(std::uint8_t(value));
            // A 16-bit sample is the high byte then the low byte. The low byte (value x 7) differs
            // from the high one, so keeping it would change the output; both depths expect the
            // same rows.
            if (bit_depth == 16) bytes.push_back(std::uint8_t(value * 7));  // low byte, stripped
        }
        picture.rows.push_back(bytes);
    }
    return picture;
}

TEST(PngReader, RgbRowsAreBottomUpBlueGreenRedWithZeroFiller) {
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        PackedDib block = read_png_bytes(encode_png(rgb_3x2(depth)));
        ASSERT_NE(block, nullptr);
        // 3 pixels x 3 bytes = 9, padded to 12 per row; two rows give 24 bytes and no table.
        expect_header(block, 3, 2, 24, 0, 24);
        // Memory row 0 holds the PNG's bottom row (1, 2, 3), stored as blue, green, red: 3, 2, 1.
        EXPECT_EQ(memory_row(block, 0), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
        EXPECT_EQ(memory_row(block, 1), (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0}));
        GlobalFree(block);
    }
}

TEST(PngReader, AlphaIsLaidOverBlack) {
    PngPicture picture;
    picture.width = 4;
    picture.height = 1;
    picture.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    // Four RGBA pixels with alpha 128, 255, 0 and 51.
    picture.rows = {{255, 0, 0, 128, 10, 20, 30, 255, 200, 200, 200, 0, 100, 50, 255, 51}};
    PackedDib block = read_png_bytes(encode_png(picture));
    ASSERT_NE(block, nullptr);
    expect_header(block, 4, 1, 24, 0, 12);
    // 255 x 128 / 255 = 128; alpha 255 keeps; alpha 0 is black;
    // 255 x 51 / 255 = 51, 50 x 51 / 255 = 10, 100 x 51 / 255 = 20.
    EXPECT_EQ(memory_row(block, 0), (Bytes{0, 0, 128, 30, 20, 10, 0, 0, 0, 51, 10, 20}));
    GlobalFree(block);
}

TEST(PngReader, GrayBecomesTwentyFourBitGrayAtEveryDepth) {
    // Low depths are scaled to 0..255. At 2 bits, 0x1B splits into 0, 1, 2, 3, and times 85 gives
    // 0, 85, 170, 255. At 4 bits, 0x0F 0x81 gives 0, 15, 8, 1, and times 17 gives 0, 255, 136, 17.
    // At 16 bits only the high byte counts. Gray with alpha is laid over black: 255 at alpha 128
    // gives 128, and 100 at alpha 51 gives 20.
    struct Case {
        int color_type, bit_depth;
        Bytes row;        // the PNG row of 4 pixels
        Bytes expected;   // the gray value of each pixel
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, {0xA0}, {255, 0, 255, 0}},
        {PNG_COLOR_TYPE_GRAY, 2, {0x1B}, {0, 85, 170, 255}},
        {PNG_COLOR_TYPE_GRAY, 4, {0x0F, 0x81}, {0, 255, 136, 17}},
        {PNG_COLOR_TYPE_GRAY, 8, {0, 7, 128, 255}, {0, 7, 128, 255}},
        {PNG_COLOR_TYPE_GRAY, 16, {0, 1, 7, 2, 128, 3, 255, 4}, {0, 7, 128, 255}},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, {255, 128, 90, 255, 90, 0, 100, 51}, {128, 90, 0, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour type " << c.color_type << ", depth " << c.bit_depth);
        PngPicture picture;
        picture.width = 4;
        picture.height = 1;
        picture.color_type = c.color_type;
        picture.bit_depth = c.bit_depth;
        picture.rows = {c.row};
        PackedDib block = read_png_bytes(encode_png(picture));
        ASSERT_NE(block, nullptr);
        expect_header(block, 4, 1, 24, 0, 12);
        Bytes expected;
        // Each gray value fills blue, green and red alike. Four pixels fill exactly 12 bytes, so
        // the row has no filler.
        for (BYTE gray : c.expected) expected.insert(expected.end(), {gray, gray, gray});
        EXPECT_EQ(memory_row(block, 0), expected);
        GlobalFree(block);
    }
}

// Every entry differs in all three channels, so the table check can tell which index landed where.
std::vector<png_color> palette_of(int entries) {
    std::vector<png_color> palette;
    for (int j = 0; j < entries; ++j) palette.push_back({png_byte(j), png_byte(100 + j), png_byte(200 - j)});
    return palette;
}

TEST(PngReader, PalettePicturesKeepTheirIndicesAndTable) {
    // A 2-bit PNG is widened to a 4-bit block. Indices 0 1 2 3 3 from 0x1B 0xC0 become nibbles
    // 0x01 0x23 0x30. The other depths keep their bytes and only gain padding to 4.
    struct Case {
        int bit_depth, entries;
        Bytes row;       // the PNG row of 5 pixels
        int bit_count;   // of the block
        Bytes stored;    // the block's row, filler included
    } cases[] = {
        {1, 2, {0xA8}, 1, {0xA8, 0, 0, 0}},
        {2, 4, {0x1B, 0xC0}, 4, {0x01, 0x23, 0x30, 0}},  // widened: 0 1 2 3 3
        {4, 16, {0x0F, 0xA5, 0x70}, 4, {0x0F, 0xA5, 0x70, 0}},
        {8, 20, {0, 19, 7, 1, 2}, 8, {0, 19, 7, 1, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit_depth);
        PngPicture picture;
        picture.width = 5;
        picture.height = 2;
        picture.color_type = PNG_COLOR_TYPE_PALETTE;
        picture.bit_depth = c.bit_depth;
        picture.palette = palette_of(c.entries);
        // The second PNG row is all zeros. It becomes memory row 0, and the first PNG row becomes
        // memory row 1.
        picture.rows = {c.row, Bytes(c.row.size(), 0)};
        PackedDib block = read_png_bytes(encode_png(picture));
        ASSERT_NE(block, nullptr);
        // biClrUsed equals the palette's entry count. The pixel area is two stored rows.
        expect_header(block, 5, 2, c.bit_count, DWORD(c.entries), DWORD(2 * c.stored.size()));
        const RGBQUAD* table = packed_dib_colors(block);
        for (int j = 0; j < c.entries; ++j) {
            // png_color's red, green and blue must land in the matching RGBQUAD fields, with
            // rgbReserved 0.
            EXPECT_EQ(table[j].rgbRed, j);
            EXPECT_EQ(table[j].rgbGreen, 100 + j);
            EXPECT_EQ(table[j].rgbBlue, 200 - j);
            EXPECT_EQ(table[j].rgbReserved, 0);
        }
        EXPECT_EQ(memory_row(block, 1), c.stored);
        EXPECT_EQ(memory_row(block, 0), Bytes(c.stored.size(), 0));
        GlobalFree(block);
    }
}

// The odd size 37 x 23 leaves some Adam7 passes with partial rows and columns.
TEST(PngReader, InterlacedGivesTheSameBlockAsPlain) {
    PngPicture rgb;
    rgb.width = 37;
    rgb.height = 23;
    for (png_uint_32 y = 0; y < rgb.height; ++y) {
        Bytes row;
        for (png_uint_32 x = 0; x < rgb.width; ++x) row.insert(row.end(), {BYTE(x * 7), BYTE(y * 11), BYTE(x ^ y)});
        rgb.rows.push_back(row);
    }
    auto palette_picture = [](int bit_depth) {
        PngPicture palette;
        palette.width = 37;
        palette.height = 23;
        palette.color_type = PNG_COLOR_TYPE_PALETTE;
        palette.bit_depth = bit_depth;
        palette.palette = palette_of(1 << bit_depth);
        for (png_uint_32 y = 0; y < palette.height; ++y) {
            Bytes row;
            // Packed bytes per row: (37 x bits + 7) / 8, e.g. 10 bytes at 2 bits. The palette has
            // 1 << bit_depth entries, so every index any byte holds is in the table.
            for (png_uint_32 x = 0; x < (37 * png_uint_32(bit_depth) + 7) / 8; ++x) row.push_back(BYTE(x * 37 + y * 91));
            palette.rows.push_back(row);
        }
        return palette;
    };
    PngPicture gray_alpha;
    gray_alpha.width = 37;
    gray_alpha.height = 23;
    gray_alpha.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
    for (png_uint_32 y = 0; y < gray_alpha.height; ++y) {
        Bytes row;
        for (png_uint_32 x = 0; x < 2 * 37; ++x) row.push_back(BYTE(x * 5 + y * 3));
        gray_alpha.rows.push_back(row);
    }
    // Each picture is taken by copy, so setting interlaced below leaves the originals plain.
    for (PngPicture picture : {rgb, palette_picture(2), palette_picture(4), palette_picture(8), gray_alpha}) {
        SCOPED_TRACE(testing::Message() << "colour type " << picture.color_type << ", depth " << picture.bit_depth);
        PackedDib plain = read_png_bytes(encode_png(picture));
        picture.interlaced = true;
        PackedDib interlaced = read_png_bytes(encode_png(picture));
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(interlaced, nullptr);
        // The header and body must match byte for byte, not just in size.
        EXPECT_EQ(0, std::memcmp(plain, interlaced, 40));
        EXPECT_EQ(body_of(plain), body_of(interlaced));
        GlobalFree(plain);
        GlobalFree(interlaced);
    }
}

TEST(PngReader, GammaIsCorrectedToTheScreenOnlyWhereSignificant) {
    // Gray RGB pixels 64, 128 and 200. A null block gives an empty row, so a failure shows as a
    // mismatch instead of a crash.
    auto gray_row_read_with = [](double gamma) {
        PngPicture picture;
        picture.width = 3;
        picture.height = 1;
        picture.gamma = gamma;
        picture.rows = {{64, 64, 64, 128, 128, 128, 200, 200, 200}};
        PackedDib block = read_png_bytes(encode_png(picture));
        Bytes row = block ? memory_row(block, 0) : Bytes{};
        if (block) GlobalFree(block);
        return row;
    };
    Bytes unchanged = {64, 64, 64, 128, 128, 128, 200, 200, 200, 0, 0, 0};
    EXPECT_EQ(gray_row_read_with(0), unchanged);
    EXPECT_EQ(gray_row_read_with(1 / 2.2), unchanged);
    // A file gamma of 1.0 (linear) differs from the screen's 1/2.2, so values rise. 128 becomes
    // 255 x (128 / 255) ^ (1 / 2.2), about 186.
    Bytes brightened = gray_row_read_with(1.0);
    ASSERT_EQ(brightened.size(), 12u);
    // From a linear file to a 2.2 screen: 255 x (v / 255) ^ (1 / 2.2).
    for (int i = 0; i < 9; ++i) {
        double expected = 255 * std::pow(unchanged[i] / 255.0, 1 / 2.2);
        EXPECT_NEAR(brightened[i], expected, 1.0) << i;
    }
}

// IHDR size fields patched, with the chunk's CRC made right again so libpng
// takes the header as written.
// The offset just past the last image data chunk.
std::size_t end_of_image_data(const Bytes& png) {
    // Starts after the 8-byte signature. Each chunk takes 12 + length bytes: length, type, data,
    // CRC. The result is the end of the last IDAT, or 0 if there is none. The walk stops when
    // fewer than 12 bytes remain.
    std::size_t end = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                             std::size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) end = at + 12 + length;
        at += 12 + length;
    }
    return end;
}

Bytes png_chunk(const char* type, const Bytes& data) {
    Bytes chunk(12 + data.size());
    put_be32(chunk, 0, std::uint32_t(data.size()));
    std::memcpy(&chunk[4], type, 4);
    if (!data.empty()) std::memcpy(&chunk[8], data.data(), data.size());
    // The CRC covers the type and the data, not the length, as zlib's crc32 computes it here.
    put_be32(chunk, 8 + data.size(), std::uint32_t(crc32(0, &chunk[4], uInt(4 + data.size()))));
    return chunk;
}

// Every row decoded, then an error: the picture is kept, as JPEG and BMP
// files cut short are.
TEST(PngReader, PictureWhoseTrailerIsMissingOrBrokenIsKept) {
    PngPicture picture;
    picture.width = 37;
    picture.height = 23;
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        Bytes row;
        for (png_uint_32 x = 0; x < picture.width; ++x) row.insert(row.end(), {BYTE(x * 7), BYTE(y * 11), BYTE(x ^ y)});
        picture.rows.push_back(row);
    }
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        picture.interlaced = interlaced;
        const Bytes good = encode_png(picture);
        // 0 would mean no image data chunk was found.
        const std::size_t image_end = end_of_image_data(good);
        ASSERT_GT(image_end, 0u);
        // Everything up to the end of the last image data chunk, so the trailer is left off.
        const Bytes image(good.begin(), good.begin() + std::ptrdiff_t(image_end));
        auto after_image = [&](const Bytes& trailer) {
            Bytes bytes = image;
            bytes.insert(bytes.end(), trailer.begin(), trailer.end());
            return bytes;
        };
        Bytes bad_end_crc = good;
        // The last byte belongs to the CRC of IEND, the final chunk png_write_end writes.
        bad_end_crc.back() ^= 0x5A;
        Bytes cut_text = png_chunk("tEXt", Bytes(100, 'a'));
        // The chunk's length still says 100, but only 18 data bytes of the 30 remain.
        cut_text.resize(30);
        struct Case {
            const char* what;
            Bytes bytes;
        } cases[] = {
            {"no end chunk", image},
            {"an end chunk with a bad CRC", bad_end_crc},
            {"a chunk cut short", after_image(cut_text)},
            {"a chunk type that is no name", after_image(png_chunk("a#c!", {1, 2, 3}))},
            {"an unknown critical chunk", after_image(png_chunk("ABCD", {1, 2, 3}))},
            {"bytes that are no chunk", after_image({0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y'})},
        };
        // A reading of the intact file; every damaged trailer must give this block byte for byte.
        PackedDib expected = read_png_bytes(good);
        ASSERT_NE(expected, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            PackedDib block = read_png_bytes(c.bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(0, std::memcmp(expected, block, 40));
            EXPECT_EQ(body_of(expected), body_of(block));
            GlobalFree(block);
        }
        GlobalFree(expected);
    }
}

// IHDR sits after the 8-byte signature and 4-byte length: type at 12, width at 16, height at 20.
// Its 13 data bytes end at 29, where the CRC goes. The CRC covers 17 bytes from 12, the type plus
// the data.
void patch_png_size(Bytes& bytes, std::uint32_t width, std::uint32_t height) {
    put_be32(bytes, 16, width);
    put_be32(bytes, 20, height);
    put_be32(bytes, 29, std::uint32_t(crc32(0, bytes.data() + 12, 17)));
}

TEST(PngReader, RefusesWhatIsNotAReadablePng) {
    PngPicture small = rgb_3x2(8);
    Bytes good = encode_png(small);
    Bytes truncated = good;
    // Dropping 20 bytes removes the 12-byte IEND and 8 bytes from the end of the image data chunk.
    truncated.resize(good.size() - 20);  // inside the image data
    Bytes bad_crc = good;
    // The last chunk before IEND here is image data, so this byte falls in its data and the CRC no
    // longer matches.
    bad_crc[good.size() - 20] ^= 0x55;
    Bytes huge = good;  // 1,000,000 x 1,000,000: its size wraps in 32 bits
    patch_png_size(huge, 1000000, 1000000);
    Bytes wide = good;
    // 1,000,000 pixels x 3 bytes = 3,000,000 bytes per row, already a multiple of 4. Times 358
    // rows that is 1,074,000,000 bytes of pixels.
    patch_png_size(wide, 1000000, 358);  // just above the largest block
    Bytes bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    bmp.resize(70);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"JPEG", flat_jpeg(8, 8, 1, 2, 3)},
        {"BMP", bmp},
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut in the image data", truncated},
        {"broken image data", bad_crc},
        {"huge", huge},
        {"too wide for a block", wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackedDib block = read_png_bytes(c.bytes);
        // Every case must give null; a block returned anyway is still freed.
        EXPECT_EQ(block, nullptr);
        if (block) GlobalFree(block);
    }
}

}  // namespace
