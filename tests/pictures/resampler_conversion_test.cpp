// The 1:1 conversion of every DIB format into 32-bit pixels, and its
// safety against headers that claim more than the block holds.
#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "resampler_reference.h"

namespace {

struct Bgr {
    int blue, green, red;
    bool operator==(const Bgr&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bgr& p) {
    return out << "(" << p.blue << "," << p.green << "," << p.red << ")";
}

// The pixels of scale_packed_dib at 1:1, top row first; the fourth byte of
// every pixel must be 0.
std::vector<Bgr> converted(PackedDib packed, int width, int height) {
    std::vector<Bgr> result;
    HBITMAP bitmap = scale_packed_dib(packed, width, height, width, height);
    DIBSECTION section{};
    if (!bitmap || GetObject(bitmap, sizeof section, &section) != int(sizeof section)) return result;
    const auto* pixels = static_cast<const RGBQUAD*>(section.dsBm.bmBits);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const RGBQUAD& p = pixels[y * width + x];
            EXPECT_EQ(p.rgbReserved, 0);
            result.push_back(Bgr{p.rgbBlue, p.rgbGreen, p.rgbRed});
        }
    }
    DeleteObject(bitmap);
    return result;
}

Bytes palette_of(std::initializer_list<Bgr> entries) {
    Bytes bytes;
    for (const Bgr& e : entries) bytes.insert(bytes.end(), {BYTE(e.blue), BYTE(e.green), BYTE(e.red), 0x55});
    return bytes;
}

Bytes masks_of(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    Bytes bytes;
    put32(bytes, red);
    put32(bytes, green);
    put32(bytes, blue);
    return bytes;
}

const Bgr K{0, 0, 0};
const Bgr A{10, 20, 30};
const Bgr B{40, 50, 60};
const Bgr C{70, 80, 90};
const Bgr D{200, 210, 220};

struct ConversionCase {
    const char* name;
    BITMAPINFOHEADER header;
    Bytes table;
    Bytes pixels;  // bottom row first, as stored
    int width, height;
    std::vector<Bgr> expected;  // top row first
};

TEST(Conversion, EveryFormatByTheDibRules) {
    const ConversionCase cases[] = {
        {"1-bit palette", info_header(3, 2, 1, BI_RGB, 2), palette_of({A, B}),
         {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}, 3, 2, {A, B, A, B, A, B}},
        {"4-bit palette, index past the table is black", info_header(3, 1, 4, BI_RGB, 2), palette_of({A, B}),
         {0x10, 0xF0, 0, 0}, 3, 1, {B, A, K}},
        {"8-bit palette", info_header(2, 2, 8, BI_RGB, 4), palette_of({A, B, C, D}),
         {3, 2, 0, 0, 1, 0, 0, 0}, 2, 2, {B, A, D, C}},
        {"16-bit 5-5-5", info_header(4, 1, 16), {},
         {0xFF, 0x7F, 0x1F, 0x00, 0x10, 0x00, 0x00, 0x80}, 4, 1, {{255, 255, 255}, {255, 0, 0}, {132, 0, 0}, K}},
        {"16-bit 5-6-5 bit fields", info_header(3, 1, 16, BI_BITFIELDS, 3), masks_of(0xF800, 0x07E0, 0x001F),
         {0x00, 0xF8, 0xE0, 0x07, 0x20, 0x00, 0, 0}, 3, 1, {{0, 0, 255}, {0, 255, 0}, {0, 4, 0}}},
        {"24-bit", info_header(2, 2, 24), {},
         {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 200, 210, 220, 0, 0}, 2, 2, {C, D, A, B}},
        {"32-bit drops the fourth byte", info_header(2, 1, 32), {},
         {10, 20, 30, 0xFF, 40, 50, 60, 0x80}, 2, 1, {A, B}},
        {"32-bit bit fields, red in the low byte", info_header(1, 1, 32, BI_BITFIELDS, 3),
         masks_of(0x000000FF, 0x0000FF00, 0x00FF0000), {30, 20, 10, 0}, 1, 1, {A}},
        {"32-bit ten-bit channels", info_header(1, 1, 32, BI_BITFIELDS, 3),
         masks_of(0x3FF00000, 0x000FFC00, 0x000003FF), {0xFF, 0x03, 0x00, 0x3C}, 1, 1, {{255, 0, 240}}},
        {"bit fields without masks use the plain layout", info_header(1, 1, 16, BI_BITFIELDS, 0), {},
         {0x1F, 0x00, 0, 0}, 1, 1, {{255, 0, 0}}},
        {"top-down block", info_header(2, -2, 8, BI_RGB, 4), palette_of({A, B, C, D}),
         {3, 2, 0, 0, 1, 0, 0, 0}, 2, 2, {D, C, B, A}},
        {"RLE8 runs, absolute run, delta, end of bitmap", info_header(4, 3, 8, BI_RLE8, 4, 24), palette_of({A, B, C, D}),
         {3, 1, 0, 0,                 // bottom row: B B B, end of line
          0, 3, 2, 3, 1, 0, 0, 0,     // C D B (padded), end of line
          0, 2, 1, 0, 1, 2, 0, 1},    // one to the right, C, end of bitmap
         4, 3, {K, C, K, K, C, D, B, K, B, B, B, K}},
        {"RLE4 runs and absolute run", info_header(5, 2, 4, BI_RLE4, 4, 16), palette_of({A, B, C, D}),
         {5, 0x12, 0, 0,              // B C B C B
          0, 3, 0x30, 0x20, 0, 1},    // D A C, end of bitmap
         5, 2, {D, A, C, K, K, B, C, B, C, B}},
        {"RLE runs past the right edge are cut off", info_header(2, 2, 8, BI_RLE8, 2, 8), palette_of({A, B}),
         {5, 1, 0, 0, 1, 0, 0, 1}, 2, 2, {A, K, B, B}},
        {"RLE delta up to another row", info_header(2, 3, 8, BI_RLE8, 2, 8), palette_of({A, B}),
         {0, 2, 1, 2, 1, 1, 0, 1}, 2, 3, {K, B, K, K, K, K}},
    };
    for (const ConversionCase& c : cases) {
        PackedDibOwner dib(make_packed_dib(c.header, c.table, c.pixels));
        EXPECT_EQ(converted(dib.packed, c.width, c.height), c.expected) << c.name;
    }
}

TEST(Conversion, RefusesHeadersThatDescribeNothingDrawable) {
    const struct {
        const char* name;
        BITMAPINFOHEADER header;
    } cases[] = {
        {"bit count 0", info_header(2, 2, 0)},
        {"bit count 7", info_header(2, 2, 7)},
        {"width 0", info_header(0, 2, 24)},
        {"negative width", info_header(-2, 2, 24)},
        {"height 0", info_header(2, 0, 24)},
        {"JPEG inside", info_header(2, 2, 24, 4)},
        {"RLE8 at 4 bits", info_header(2, 2, 4, BI_RLE8, 16)},
        {"bit fields at 8 bits", info_header(2, 2, 8, BI_BITFIELDS, 3)},
        {"colour table beyond the block", info_header(2, 2, 8, BI_RGB, 0x40000000)},
    };
    for (const auto& c : cases) {
        PackedDibOwner dib(make_packed_dib(c.header, {}, Bytes(64, 1)));
        EXPECT_EQ(scale_packed_dib(dib.packed, 2, 2, 2, 2), nullptr) << c.name;
    }
}

// The block ends before what the header claims; the sanitizers watch that
// nothing past it is read.
TEST(Conversion, NeverReadsPastTheBlock) {
    // 24-bit 4 x 4 claims 64 bytes of rows; the block holds one row and a half.
    PackedDibOwner short_rows(make_packed_dib(info_header(4, 4, 24, BI_RGB, 0, 64), {}, Bytes(18, 9)));
    std::vector<Bgr> pixels = converted(short_rows.packed, 4, 4);
    ASSERT_EQ(pixels.size(), 16u);
    const Bgr nine{9, 9, 9};
    // Bottom row whole; of the second row the two pixels whose bytes are there.
    EXPECT_EQ(std::vector<Bgr>(pixels.begin() + 12, pixels.end()), (std::vector<Bgr>{nine, nine, nine, nine}));
    EXPECT_EQ(std::vector<Bgr>(pixels.begin() + 8, pixels.begin() + 12), (std::vector<Bgr>{nine, nine, K, K}));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[std::size_t(i)], K);

    // RLE8 absolute run and run that announce more than the block holds.
    PackedDibOwner absolute(make_packed_dib(info_header(200, 2, 8, BI_RLE8, 2, 0x10000), palette_of({A, B}), {0, 200, 1, 1, 1}));
    EXPECT_EQ(converted(absolute.packed, 200, 2).size(), 400u);
    PackedDibOwner delta(make_packed_dib(info_header(8, 8, 8, BI_RLE8, 2, 0x10000), palette_of({A, B}), {0, 2, 1}));
    EXPECT_EQ(converted(delta.packed, 8, 8).size(), 64u);

    // A huge width with one byte of pixels.
    PackedDibOwner wide(make_packed_dib(info_header(0x7FFFFFFF, 3, 32), {}, {1}));
    HBITMAP bitmap = scale_packed_dib(wide.packed, 4, 3, 2, 2);
    EXPECT_NE(bitmap, nullptr);
    DeleteObject(bitmap);
}

TEST(Conversion, BmpFilesShowUpright) {
    // The same 2 x 2 picture stored bottom-up, top-down, and with a core header.
    BmpFile bottom_up;
    bottom_up.width = 2;
    bottom_up.height = 2;
    bottom_up.pixels = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 200, 210, 220, 0, 0};
    BmpFile top_down = bottom_up;
    top_down.height = -2;
    top_down.pixels = {70, 80, 90, 200, 210, 220, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0};
    BmpFile core = bottom_up;
    core.header_size = 12;
    for (const BmpFile* bmp : {&bottom_up, &top_down, &core}) {
        PackedDibOwner dib(read_built_bmp(*bmp));
        ASSERT_NE(dib.packed, nullptr);
        EXPECT_EQ(converted(dib.packed, 2, 2), (std::vector<Bgr>{C, D, A, B})) << bmp->height;
    }

    // Bit fields read from a file are drawn by their masks: 4-4-4 in a V5 header.
    BmpFile fields;
    fields.header_size = 124;
    fields.width = 1;
    fields.height = 1;
    fields.bit_count = 16;
    fields.compression = BI_BITFIELDS;
    fields.masks = {0x0F00, 0x00F0, 0x000F};
    fields.pixels = {0x5A, 0x0F, 0, 0};
    PackedDibOwner dib(read_built_bmp(fields));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(converted(dib.packed, 1, 1), (std::vector<Bgr>{{0xAA, 0x55, 0xFF}}));
}

}  // namespace
