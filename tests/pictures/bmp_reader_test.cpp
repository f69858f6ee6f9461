/*
 * Checks read_bmp against files built byte by byte with bmp_builder, each read back through a
 * temporary file. A test builds a BmpFile, changes the header fields it is about and compares the
 * returned block's header, colour table and pixel area with what it expects. Damaged or unshowable
 * headers must give nullptr. Accepted files must come out with a 40-byte header, a colour count
 * and image size made to fit the depth, and bottom-up rows.
 */
#include <gtest/gtest.h>

#include <climits>

#include "bmp_builder.h"

namespace {

// Takes biSizeImage bytes from the pixel start, so a comparison also checks that the stored image
// size matches the bytes the reader copied.
Bytes pixel_area(const PackedDibOwner& dib) {
    const BYTE* start = packed_dib_pixels(dib.packed);
    return Bytes(start, start + dib.header().biSizeImage);
}

// Spans 4 bytes for each biClrUsed entry; for bit-field pictures these are the three masks.
Bytes table_area(const PackedDibOwner& dib) {
    const BYTE* start = reinterpret_cast<const BYTE*>(packed_dib_colors(dib.packed));
    return Bytes(start, start + 4 * std::size_t(dib.header().biClrUsed));
}

// Bytes 0, 1, 2, ... as stand-in pixel data.
Bytes counting_bytes(std::size_t count, int start = 1) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = std::uint8_t(start + i);
    return bytes;
}

// Red, green and blue change with i in different ways, so an entry out of place shows in the
// comparison; the casts to BYTE wrap once i passes 255.
std::vector<RGBQUAD> distinct_palette(std::size_t count) {
    std::vector<RGBQUAD> palette;
    for (std::size_t i = 0; i < count; ++i) {
        palette.push_back(RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0});
    }
    return palette;
}

Bytes palette_bytes(const std::vector<RGBQUAD>& palette) {
    Bytes bytes;
    for (const RGBQUAD& entry : palette) {
        bytes.insert(bytes.end(), {entry.rgbBlue, entry.rgbGreen, entry.rgbRed, entry.rgbReserved});
    }
    return bytes;
}

BmpFile rgb24(int width, int height) {
    BmpFile bmp;
    bmp.width = width;
    bmp.height = height;
    // Negative heights mark top-down files, so the row count uses the absolute height; rgb24(4, 4)
    // has rows of 12 bytes and 48 pixel bytes.
    bmp.pixels = counting_bytes(std::size_t(packed_dib_row_bytes(std::uint32_t(width), 24)) * std::size_t(height < 0 ? -height : height));
    return bmp;
}

TEST(ReadBmp, RefusesWhatIsNotABmpFile) {
    // JPEG and PNG signatures, an empty file, one byte, a BM signature with nothing after it, and
    // the signature reversed.
    const Bytes cases[] = {
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 0, 0, 0, 0, 0},
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0, 0, 1},
        {},
        {'B'},
        {'B', 'M', 0, 0},
        {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0},
    };
    for (const Bytes& bytes : cases) EXPECT_EQ(read_bmp_bytes(bytes), nullptr) << bytes.size() << " bytes";
    EXPECT_EQ(read_bmp(nullptr), nullptr);
}

TEST(ReadBmp, RefusesAFileCutInsideItsHeader) {
    Bytes bytes = make_bmp_bytes(rgb24(2, 2));
    // The 40-byte info header starts at byte 14 and ends at 54, so 30 bytes stop inside it.
    bytes.resize(30);
    EXPECT_EQ(read_bmp_bytes(bytes), nullptr);
}

TEST(ReadBmp, PaletteCountComesFromTheDepthWhenZero) {
    // With clr_used 0 the depth sets the count; width 5 needs 4 bytes a row at 1 and 4 bits and 8
    // bytes at 8 bits.
    const struct { WORD bits; DWORD entries; } cases[] = {{1, 2}, {4, 16}, {8, 256}};
    for (const auto& c : cases) {
        BmpFile bmp;
        bmp.width = 5;
        bmp.height = 2;
        bmp.bit_count = c.bits;
        bmp.palette = distinct_palette(c.entries);
        bmp.pixels = counting_bytes(2 * std::size_t(packed_dib_row_bytes(5, c.bits)));
        PackedDibOwner dib(read_built_bmp(bmp));
        ASSERT_NE(dib.packed, nullptr) << c.bits;
        EXPECT_EQ(dib.header().biClrUsed, c.entries);
        EXPECT_EQ(table_area(dib), palette_bytes(bmp.palette)) << c.bits;
        EXPECT_EQ(pixel_area(dib), bmp.pixels) << c.bits;
    }
}

// Width 3 at 24 bits is 9 bytes padded to 12, times 2 rows gives 24; the 16 entries the file
// carries are dropped.
TEST(ReadBmp, TableOfATrueColourFileIsSkipped) {
    BmpFile bmp = rgb24(3, 2);
    bmp.clr_used = 16;
    bmp.palette = distinct_palette(16);
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(dib.header().biClrUsed, 0u);
    EXPECT_EQ(dib.header().biSizeImage, 24u);
    EXPECT_EQ(pixel_area(dib), bmp.pixels);
}

// 10 pixels at 24 bits are 30 bytes padded to 32, times 10 rows gives 320; 33 pixels at 1 bit are
// 33 bits padded to 64, so 8 bytes times 2 rows gives 16.
TEST(ReadBmp, ImageSizeIsComputedWhenZero) {
    BmpFile wide = rgb24(10, 10);
    PackedDibOwner a(read_built_bmp(wide));
    ASSERT_NE(a.packed, nullptr);
    EXPECT_EQ(a.header().biSizeImage, 320u);
    EXPECT_EQ(pixel_area(a), wide.pixels);

    BmpFile mono;
    mono.width = 33;
    mono.height = 2;
    mono.bit_count = 1;
    mono.palette = distinct_palette(2);
    mono.pixels = counting_bytes(16);
    PackedDibOwner b(read_built_bmp(mono));
    ASSERT_NE(b.packed, nullptr);
    EXPECT_EQ(b.header().biSizeImage, 16u);
    EXPECT_EQ(pixel_area(b), mono.pixels);
}

TEST(ReadBmp, HeaderSizeZeroIsStoredAsForty) {
    BmpFile bmp = rgb24(2, 2);
    bmp.header_size = 0;
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(dib.header().biSize, 40u);
    EXPECT_EQ(pixel_area(dib), bmp.pixels);
}

// 48 pixel bytes minus 30 leaves 18: the first file row of 12 bytes and 6 bytes of the second. The
// first rows in the file are the bottom rows, so everything after byte 18 is zero.
TEST(ReadBmp, FileCutInItsPixelsLeavesTheTopRowsBlack) {
    BmpFile bmp = rgb24(4, 4);  // rows of 12 bytes
    Bytes bytes = make_bmp_bytes(bmp);
    bytes.resize(bytes.size() - 30);
    PackedDibOwner dib(read_bmp_bytes(bytes));
    ASSERT_NE(dib.packed, nullptr);
    Bytes expected = bmp.pixels;
    std::fill(expected.begin() + 18, expected.end(), 0);
    EXPECT_EQ(pixel_area(dib), expected);
}

// The file has 256 entries, then 10 filler bytes; bfOffBits points past the filler, and the reader
// must follow it rather than the table's end.
TEST(ReadBmp, BytesBetweenTableAndPixelsAreSkipped) {
    BmpFile bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.bit_count = 8;
    bmp.palette = distinct_palette(256);
    bmp.gap = 10;
    bmp.pixels = counting_bytes(8);
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(pixel_area(dib), bmp.pixels);
    EXPECT_EQ(table_area(dib), palette_bytes(bmp.palette));
}

TEST(ReadBmp, RefusesHeadersItCannotShowSafely) {
    struct Case {
        const char* name;
        void (*change)(BmpFile&);
    };
    // Each case changes one field of a 2×2 24-bit file. For example, 20000 × 20000 at 24 bits is
    // 60000 bytes a row, about 1.2 GB in all; INT_MAX pixels at 32 bits make one row of about 8.6
    // GB.
    const Case cases[] = {
        {"bit count 0", [](BmpFile& s) { s.bit_count = 0; }},
        {"bit count 2", [](BmpFile& s) { s.bit_count = 2; }},
        {"bit count 15", [](BmpFile& s) { s.bit_count = 15; }},
        {"bit count 64", [](BmpFile& s) { s.bit_count = 64; }},
        {"width 0", [](BmpFile& s) { s.width = 0; }},
        {"negative width", [](BmpFile& s) { s.width = -4; }},
        {"height 0", [](BmpFile& s) { s.height = 0; }},
        {"height INT_MIN", [](BmpFile& s) { s.height = INT_MIN; }},
        {"JPEG inside", [](BmpFile& s) { s.compression = 4; }},
        {"PNG inside", [](BmpFile& s) { s.compression = 5; }},
        {"unknown compression", [](BmpFile& s) { s.compression = 0x1234; }},
        {"RLE8 at 24 bits", [](BmpFile& s) { s.compression = BI_RLE8; }},
        {"RLE4 at 8 bits", [](BmpFile& s) { s.compression = BI_RLE4; s.bit_count = 8; }},
        {"top-down RLE8", [](BmpFile& s) { s.compression = BI_RLE8; s.bit_count = 8; s.height = -2; }},
        {"bit fields at 24 bits", [](BmpFile& s) { s.compression = BI_BITFIELDS; s.masks = {0xFF0000, 0xFF00, 0xFF}; }},
        {"header size 20", [](BmpFile& s) { s.header_size = 20; }},
        {"OS/2 2.x Huffman", [](BmpFile& s) { s.header_size = 64; s.compression = 3; s.bit_count = 1; }},
        {"1.2 GB of pixels", [](BmpFile& s) { s.width = 20000; s.height = 20000; }},
        {"a row beyond 1 GiB", [](BmpFile& s) { s.width = INT_MAX; s.bit_count = 32; }},
        {"64-bit size overflow", [](BmpFile& s) { s.width = INT_MAX; s.height = INT_MAX; s.bit_count = 32; }},
        {"large RLE claim", [](BmpFile& s) { s.compression = BI_RLE8; s.bit_count = 8; s.size_image = 0xFFFFFFF0u; }},
    };
    for (const Case& c : cases) {
        BmpFile bmp = rgb24(2, 2);
        c.change(bmp);
        PackedDibOwner dib(read_built_bmp(bmp));
        EXPECT_EQ(dib.packed, nullptr) << c.name;
    }
}

// 4 bits allow 2^4 = 16 entries, so biClrUsed 300 is cut to 16. The other 284 entries stay in the
// file before the pixels, where bfOffBits points; two 4-bit pixels fill one byte, padded to 4.
TEST(ReadBmp, ColourCountIsCappedByTheDepth) {
    BmpFile bmp;
    bmp.width = 2;
    bmp.height = 1;
    bmp.bit_count = 4;
    bmp.clr_used = 300;
    bmp.palette = distinct_palette(300);
    bmp.pixels = {0x1F, 0, 0, 0};
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(dib.header().biClrUsed, 16u);
    bmp.palette.resize(16);
    EXPECT_EQ(table_area(dib), palette_bytes(bmp.palette));
    EXPECT_EQ(pixel_area(dib), bmp.pixels);
}

// Uncompressed rows fix the size at 12 bytes times 4 rows, 48, whatever the file stores: too
// small, off by one or far too large.
TEST(ReadBmp, StoredImageSizeOfUncompressedRowsIsTheComputedOne) {
    for (std::uint32_t stored : {4u, 47u, 1000000u}) {
        BmpFile bmp = rgb24(4, 4);  // 48 bytes
        bmp.size_image = stored;
        PackedDibOwner dib(read_built_bmp(bmp));
        ASSERT_NE(dib.packed, nullptr) << stored;
        EXPECT_EQ(dib.header().biSizeImage, 48u) << stored;
        EXPECT_EQ(pixel_area(dib), bmp.pixels) << stored;
    }
}

TEST(ReadBmp, PixelOffsetBeforeTheTableEndIsNeverReadBackwards) {
    // bfOffBits 0: the pixels are taken to follow the header at once.
    BmpFile bmp = rgb24(2, 2);
    bmp.off_bits = 0;
    PackedDibOwner plain(read_built_bmp(bmp));
    ASSERT_NE(plain.packed, nullptr);
    EXPECT_EQ(pixel_area(plain), bmp.pixels);

    // bfOffBits inside the table: the file holds only that many entries.
    BmpFile short_table;
    short_table.width = 4;
    short_table.height = 1;
    short_table.bit_count = 8;
    // The builder writes only 16 entries, and bfOffBits points just past them.
    short_table.palette = distinct_palette(16);
    short_table.pixels = {0, 5, 15, 200};
    PackedDibOwner dib(read_built_bmp(short_table));
    ASSERT_NE(dib.packed, nullptr);
    // A colour count of 0 at 8 bits gives 256 entries. Only the first 16 (64 bytes) come from the
    // file, and the table is zero up to its 1024 bytes.
    EXPECT_EQ(dib.header().biClrUsed, 256u);
    Bytes expected_table = palette_bytes(short_table.palette);
    expected_table.resize(1024, 0);
    EXPECT_EQ(table_area(dib), expected_table);
    EXPECT_EQ(pixel_area(dib), short_table.pixels);
}

TEST(ReadBmp, ReadsEveryHeaderSizeIntoAFortyByteHeader) {
    // Header size 12 is the OS/2 core header with 3-byte entries; 52 and longer hold masks inside
    // the header. Width 3 at 8 bits is 3 bytes padded to 4, times 2 rows gives 8.
    for (std::uint32_t size : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        BmpFile bmp;
        bmp.header_size = size;
        bmp.width = 3;
        bmp.height = 2;
        bmp.bit_count = 8;
        bmp.palette = distinct_palette(256);
        bmp.pixels = counting_bytes(8);
        PackedDibOwner dib(read_built_bmp(bmp));
        ASSERT_NE(dib.packed, nullptr) << size;
        EXPECT_EQ(dib.header().biSize, 40u) << size;
        EXPECT_EQ(dib.header().biWidth, 3) << size;
        EXPECT_EQ(dib.header().biHeight, 2) << size;
        EXPECT_EQ(dib.header().biClrUsed, 256u) << size;
        Bytes expected_table = palette_bytes(bmp.palette);
        if (size == 12) {
            // 3-byte entries: the fourth byte is 0 in the block.
            for (std::size_t i = 3; i < expected_table.size(); i += 4) expected_table[i] = 0;
        }
        EXPECT_EQ(table_area(dib), expected_table) << size;
        EXPECT_EQ(pixel_area(dib), bmp.pixels) << size;
    }
}

TEST(ReadBmp, OS2CoreHeaderWithTrueColour) {
    // Width 3 at 24 bits is 9 bytes padded to 12 a row, so the 3 rows give 36 pixel bytes.
    BmpFile bmp = rgb24(3, 3);
    bmp.header_size = 12;
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(dib.header().biBitCount, 24);
    EXPECT_EQ(dib.header().biClrUsed, 0u);
    EXPECT_EQ(pixel_area(dib), bmp.pixels);
}

TEST(ReadBmp, BitFieldMasksAreCarriedInPlaceOfTheTable) {
    const struct {
        const char* name;
        std::uint32_t header_size;
        WORD bits;
        DWORD compression;
        std::vector<std::uint32_t> masks;
    } cases[] = {
        {"16-bit 5-6-5 after a 40-byte header", 40, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
        {"alpha bit fields after a 40-byte header", 40, 32, 6, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
        {"in a 52-byte header", 52, 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}},
        {"in a 56-byte header", 56, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"in a 108-byte header", 108, 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
        {"in a 124-byte header", 124, 16, BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    };
    // Compression 6 comes out as BI_BITFIELDS with three entries, so only the first three masks
    // are compared and any fourth is dropped; 2 × 2 pixels are 8 bytes at 16 bits and 16 at 32.
    for (const auto& c : cases) {
        BmpFile bmp;
        bmp.header_size = c.header_size;
        bmp.width = 2;
        bmp.height = 2;
        bmp.bit_count = c.bits;
        bmp.compression = c.compression;
        bmp.masks = c.masks;
        bmp.pixels = counting_bytes(c.bits == 16 ? 8 : 16);
        PackedDibOwner dib(read_built_bmp(bmp));
        ASSERT_NE(dib.packed, nullptr) << c.name;
        EXPECT_EQ(dib.header().biCompression, DWORD(BI_BITFIELDS)) << c.name;
        EXPECT_EQ(dib.header().biClrUsed, 3u) << c.name;
        Bytes expected_masks;
        for (int i = 0; i < 3; ++i) put32(expected_masks, c.masks[i]);
        EXPECT_EQ(table_area(dib), expected_masks) << c.name;
        EXPECT_EQ(pixel_area(dib), bmp.pixels) << c.name;
    }
}

TEST(ReadBmp, TopDownFilesAreTurnedOver) {
    // Width 2 at 24 bits is 6 bytes padded to 8; the block is bottom-up with height 3, so file row
    // r lands at block row 2 − r.
    BmpFile bmp = rgb24(2, -3);  // rows of 8 bytes, top row first in the file
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(dib.header().biHeight, 3);
    Bytes expected(24);
    for (int row = 0; row < 3; ++row) std::copy_n(bmp.pixels.begin() + 8 * row, 8, expected.begin() + 8 * (2 - row));
    EXPECT_EQ(pixel_area(dib), expected);

    // Cut after the first row of the file: the bottom rows are the missing ones.
    Bytes bytes = make_bmp_bytes(bmp);
    // 16 bytes remove the last two file rows; the first file row, the top one, lands at block
    // offset 16, and the rest is zero.
    bytes.resize(bytes.size() - 16);
    PackedDibOwner cut(read_bmp_bytes(bytes));
    ASSERT_NE(cut.packed, nullptr);
    Bytes expected_cut(24, 0);
    std::copy(bmp.pixels.begin(), bmp.pixels.begin() + 8, expected_cut.begin() + 16);
    EXPECT_EQ(pixel_area(cut), expected_cut);
}

TEST(ReadBmp, RunLengthDataIsKeptAsStored) {
    BmpFile bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.bit_count = 8;
    bmp.compression = BI_RLE8;
    bmp.palette = distinct_palette(4);
    bmp.clr_used = 4;
    // As RLE8 codes: a run of four 1s, end of line, a run of four 2s, end of picture; size_image 8
    // gives the stored length, and the block keeps these 8 bytes unchanged.
    bmp.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
    bmp.size_image = 8;
    PackedDibOwner dib(read_built_bmp(bmp));
    ASSERT_NE(dib.packed, nullptr);
    EXPECT_EQ(dib.header().biCompression, DWORD(BI_RLE8));
    EXPECT_EQ(dib.header().biClrUsed, 4u);
    EXPECT_EQ(pixel_area(dib), bmp.pixels);
}

}  // namespace
