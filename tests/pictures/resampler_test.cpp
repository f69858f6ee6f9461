/*
 * Checks the resampler piece by piece and as a whole: span tables, span_average, blend_pixel,
 * pixel_at and make_dib32 on worked numbers, then the four passes and scale_packed_dib against the
 * reference rules bit for bit, and a RowScaler fed rows top first against scaling the whole block.
 * Library results land in reference Bitmaps, through run_pass for a single pass and bitmap_pixels
 * for a returned section, so expect_same_pixels compares both in the same bottom-row-first layout.
 * Gray rows keep the three colour bytes equal, which lets blues reduce a result to one number per
 * pixel. transposed turns a row into the same numbers down a column.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "bmp_builder.h"
#include "resampler_reference.h"

namespace {

using reference::Bitmap;

// Builds a one-row bitmap with each value in all three colour bytes and a fourth byte of 0.
Bitmap gray_row(std::initializer_list<int> values) {
    Bitmap row = reference::make_bitmap(int(values.size()), 1);
    int x = 0;
    for (int v : values) row.pixels[std::size_t(x++)] = RGBQUAD{BYTE(v), BYTE(v), BYTE(v), 0};
    return row;
}

// Pixel x of row y becomes pixel y of row x; a one-row source becomes a column whose pixel x is
// row x, counted from the bottom.
Bitmap transposed(const Bitmap& bitmap) {
    Bitmap result = reference::make_bitmap(bitmap.height, bitmap.width);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            result.pixels[std::size_t(x) * std::size_t(bitmap.height) + std::size_t(y)] =
                bitmap.pixels[std::size_t(y) * std::size_t(bitmap.width) + std::size_t(x)];
        }
    }
    return result;
}

// Flags any pixel whose colour bytes differ, but still returns the blue bytes in storage order,
// bottom row first.
std::vector<int> blues(const Bitmap& bitmap) {
    std::vector<int> values;
    for (const RGBQUAD& p : bitmap.pixels) {
        EXPECT_EQ(p.rgbBlue, p.rgbGreen);
        EXPECT_EQ(p.rgbBlue, p.rgbRed);
        values.push_back(p.rgbBlue);
    }
    return values;
}

enum class Pass { shrink_x, enlarge_x, shrink_y, enlarge_y };

// The library's pass on a bitmap, to a target length along its axis.
Bitmap run_pass(Pass pass, const Bitmap& source, int target_length) {
    // The target keeps the source's other side; only the side along the pass changes.
    const bool along_x = pass == Pass::shrink_x || pass == Pass::enlarge_x;
    Bitmap target = along_x ? reference::make_bitmap(target_length, source.height)
                            : reference::make_bitmap(source.width, target_length);
    int done = 0;
    switch (pass) {
    case Pass::shrink_x: done = shrink_x(source.pixels.data(), source.width, source.height, target.pixels.data(), target_length); break;
    case Pass::enlarge_x: done = enlarge_x(source.pixels.data(), source.width, source.height, target.pixels.data(), target_length); break;
    case Pass::shrink_y: done = shrink_y(source.pixels.data(), source.width, source.height, target.pixels.data(), target_length); break;
    case Pass::enlarge_y: done = enlarge_y(source.pixels.data(), source.width, source.height, target.pixels.data(), target_length); break;
    }
    // Each library pass reports success as 1.
    EXPECT_EQ(done, 1);
    return target;
}

Bitmap reference_pass(Pass pass, const Bitmap& source, int target_length) {
    switch (pass) {
    case Pass::shrink_x: return reference::shrink_x(source, target_length);
    case Pass::enlarge_x: return reference::enlarge_x(source, target_length);
    case Pass::shrink_y: return reference::shrink_y(source, target_length);
    case Pass::enlarge_y: return reference::enlarge_y(source, target_length);
    }
    // Not reached for the four Pass values.
    return {};
}

void expect_same_pixels(const Bitmap& actual, const Bitmap& expected, const std::string& what) {
    // ASSERT returns only from this helper, and the loop below indexes actual by expected's size,
    // which is sound only once the sizes match.
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        const RGBQUAD& a = actual.pixels[i];
        const RGBQUAD& e = expected.pixels[i];
        // All four bytes are compared, the fourth too, and only the first differing pixel is
        // reported, as x, y from the bottom row.
        if (a.rgbBlue != e.rgbBlue || a.rgbGreen != e.rgbGreen || a.rgbRed != e.rgbRed || a.rgbReserved != e.rgbReserved) {
            ADD_FAILURE() << what << ": pixel " << i % std::size_t(expected.width) << "," << i / std::size_t(expected.width)
                          << " is " << int(a.rgbBlue) << "/" << int(a.rgbGreen) << "/" << int(a.rgbRed) << "/" << int(a.rgbReserved)
                          << ", expected " << int(e.rgbBlue) << "/" << int(e.rgbGreen) << "/" << int(e.rgbRed) << "/" << int(e.rgbReserved);
            return;
        }
    }
}

// A returned working bitmap's pixels, bottom row first.
Bitmap bitmap_pixels(HBITMAP bitmap) {
    DIBSECTION section{};
    // A null handle, or one that is not a DIB section, gives an empty bitmap.
    if (!bitmap || GetObject(bitmap, sizeof section, &section) != int(sizeof section)) return {};
    Bitmap result = reference::make_bitmap(section.dsBm.bmWidth, section.dsBm.bmHeight);
    // Rows of 32-bit pixels need no padding, so the section's bits copy straight across.
    std::memcpy(result.pixels.data(), section.dsBm.bmBits, result.pixels.size() * sizeof(RGBQUAD));
    return result;
}

TEST(SpanTable, PositionsAndFractions) {
    SpanTable table{};
    // For 4 to 3, the boundaries fall at 0, 4/3, 8/3 and 4; each fraction is the double product
    // less its pixel, a hair under the third.
    ASSERT_EQ(make_span_table(4, 3, &table), 1);
    EXPECT_EQ(std::vector<int>(table.positions, table.positions + 4), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(table.fractions[0], 0.0);
    EXPECT_EQ(table.fractions[1], 4.0 / 3.0 - 1);
    EXPECT_LT(table.fractions[1], 1.0 / 3.0);
    EXPECT_EQ(table.fractions[2], 2 * (4.0 / 3.0) - 2);
    EXPECT_LT(table.fractions[2], 2.0 / 3.0);
    EXPECT_EQ(table.fractions[3], 0.0);
    free_span_table(&table);

    // 11 * (15 / 11) falls just short of 15.
    ASSERT_EQ(make_span_table(15, 11, &table), 1);
    // The last boundary reaches pixel 14 with a fraction just under 1, not pixel 15, so the last
    // target pixel still blends in the final source pixel.
    EXPECT_EQ(table.positions[11], 14);
    EXPECT_GT(table.fractions[11], 0.999);
    EXPECT_LT(table.fractions[11], 1.0);
    EXPECT_EQ(table.positions[10], 13);
    EXPECT_EQ(table.fractions[10], 10 * (15.0 / 11.0) - 13);
    free_span_table(&table);

    ASSERT_EQ(make_span_table(2, 5, &table), 1);
    // Enlarging 2 to 5 steps 0.4 per boundary, so positions repeat.
    EXPECT_EQ(std::vector<int>(table.positions, table.positions + 6), (std::vector<int>{0, 0, 0, 1, 1, 2}));
    free_span_table(&table);

    // A zero side on either end is refused with 0.
    EXPECT_EQ(make_span_table(0, 3, &table), 0);
    EXPECT_EQ(make_span_table(3, 0, &table), 0);
}

TEST(SpanAverage, CountsOnlyPixelsThatExist) {
    Bitmap row = gray_row({10, 20, 31, 40});
    const RGBQUAD* pixels = row.pixels.data();
    EXPECT_EQ(span_average(pixels, 3, 1, 0, 0, 4, 1).rgbBlue, 20);  // (10 + 20 + 31) / 3
    EXPECT_EQ(span_average(pixels, 2, 1, 1, 0, 4, 1).rgbRed, 25);   // 51 / 2 drops the half
    EXPECT_EQ(span_average(pixels, 5, 3, 2, -1, 4, 1).rgbGreen, 35);  // only 31 and 40 exist
    // A span of zero or negative length, or one wholly past the right edge, averages to all zeros.
    for (RGBQUAD none : {span_average(pixels, 0, 1, 0, 0, 4, 1), span_average(pixels, -2, 1, 0, 0, 4, 1),
                         span_average(pixels, 2, 2, 4, 0, 4, 1)}) {
        EXPECT_EQ(none.rgbBlue | none.rgbGreen | none.rgbRed | none.rgbReserved, 0);
    }
    Bitmap marked = gray_row({10});
    marked.pixels[0].rgbReserved = 99;
    // The fourth byte of an average is 0 whatever the source holds.
    EXPECT_EQ(span_average(marked.pixels.data(), 1, 1, 0, 0, 1, 1).rgbReserved, 0);
}

TEST(BlendPixel, PullsTowardThePixelAndTruncates) {
    RGBQUAD d{0, 100, 200, 77};
    const RGBQUAD p{100, 100, 255, 5};
    // 4/3 - 1 is the first nonzero fraction of a 4 to 3 table, a hair under 1/3.
    blend_pixel(&d, &p, 4.0 / 3.0 - 1);
    EXPECT_EQ(d.rgbBlue, 24);   // 24.999... truncated
    EXPECT_EQ(d.rgbGreen, 99);  // 99.999...: a flat area can lose 1
    EXPECT_EQ(d.rgbRed, 213);   // 213.75
    EXPECT_EQ(d.rgbReserved, 77);

    RGBQUAD kept{1, 2, 3, 4};
    // A null pixel and a weight of 0 both leave all four bytes as they were.
    blend_pixel(&kept, nullptr, 0.5);
    blend_pixel(&kept, &p, 0.0);
    EXPECT_EQ(kept.rgbBlue, 1);
    EXPECT_EQ(kept.rgbGreen, 2);
    EXPECT_EQ(kept.rgbRed, 3);
    EXPECT_EQ(kept.rgbReserved, 4);
}

// The blend is made with the reciprocal of its divisor where that truncates
// alike; every pair of values under every weight the span tables of small
// ratios give (among them thirds and halves, whose quotients are often whole
// numbers) must come out as the plain division does.
TEST(BlendPixel, EveryPairOfValuesAsThePlainDivisionGivesIt) {
    std::vector<double> weights = {0.5, 1.0 / 3, 2.0 / 3, 0.25, 0.75, 1e-9, 1 - 1e-9};
    for (int n = 2; n <= 12; ++n) {
        for (int m = 1; m <= 12; ++m) {
            SpanTable span{};
            ASSERT_TRUE(make_span_table(n, m, &span));
            // Fractions of 0 are left out, since a weight of 0 leaves the pixel as it is.
            for (int i = 0; i <= m; ++i) {
                if (span.fractions[i] != 0) weights.push_back(span.fractions[i]);
            }
            free_span_table(&span);
        }
    }
    std::sort(weights.begin(), weights.end());
    // Duplicates are dropped, so each weight runs once over all 65536 pairs.
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    auto plain = [](int p, int d, double w) { return BYTE(int((w * p + d) / (w + 1))); };
    int differing = 0;
    for (double w : weights) {
        for (int p = 0; p < 256; ++p) {
            for (int d = 0; d < 256; ++d) {
                // Blue takes the pair, green the pair turned round, red equal values.
                RGBQUAD pixel{BYTE(d), BYTE(p), BYTE(d), 9};
                const RGBQUAD toward{BYTE(p), BYTE(d), BYTE(d), 200};
                blend_pixel(&pixel, &toward, w);
                // The fourth byte must stay 9 and never take the 200 of the pixel blended in.
                differing += pixel.rgbBlue != plain(p, d, w) || pixel.rgbGreen != plain(d, p, w) ||
                             pixel.rgbRed != plain(d, d, w) || pixel.rgbReserved != 9;
            }
        }
    }
    EXPECT_EQ(differing, 0) << weights.size() << " weights";
}

TEST(PixelAt, NullOutsideTheBitmap) {
    RGBQUAD pixels[6] = {};
    // The index is y * width + x, so (2, 1) in a 3 by 2 bitmap is element 5.
    EXPECT_EQ(pixel_at(pixels, 0, 0, 3, 2), &pixels[0]);
    EXPECT_EQ(pixel_at(pixels, 2, 1, 3, 2), &pixels[5]);
    EXPECT_EQ(pixel_at(pixels, 3, 0, 3, 2), nullptr);
    EXPECT_EQ(pixel_at(pixels, 0, 2, 3, 2), nullptr);
    EXPECT_EQ(pixel_at(pixels, -1, 0, 3, 2), nullptr);
    EXPECT_EQ(pixel_at(pixels, 0, -1, 3, 2), nullptr);
}

TEST(MakeDib32, ZeroFilledBottomUpSection) {
    void* bits = nullptr;
    HBITMAP bitmap = make_dib32(3, 2, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION section{};
    ASSERT_EQ(GetObject(bitmap, sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 3);
    EXPECT_EQ(section.dsBm.bmHeight, 2);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(section.dsBmih.biHeight, 2);  // positive: bottom-up
    EXPECT_EQ(section.dsBm.bmBits, bits);
    const BYTE* bytes = static_cast<const BYTE*>(bits);
    // 3 x 2 pixels of 4 bytes each: all 24 bytes start at 0.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(bytes[i], 0);
    DeleteObject(bitmap);

    // Zero, negative and oversized sides must fail; 40000 x 40000 x 4 bytes is over 6 billion.
    for (auto size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 5}, std::pair{40000, 40000}}) {
        // bits is preset to a non-null value, so the check below shows that a failure clears it.
        bits = &bits;
        EXPECT_EQ(make_dib32(size.first, size.second, &bits), nullptr) << size.first << "x" << size.second;
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(Passes, WorkedExamplesOnRowsAndColumns) {
    // Each case holds a row, the passes along x and y that apply to it, the target length and the
    // expected gray values.
    const struct {
        Pass along_x, along_y;
        Bitmap source;
        int length;
        std::vector<int> expected;
    } cases[] = {
        {Pass::shrink_x, Pass::shrink_y, gray_row({0, 100, 200, 255}), 3, {24, 139, 216}},
        {Pass::shrink_x, Pass::shrink_y, gray_row({100, 100, 100, 100}), 3, {99, 99, 100}},
        {Pass::enlarge_x, Pass::enlarge_y, gray_row({0, 200}), 5, {0, 0, 33, 200, 200}},
    };
    for (const auto& c : cases) {
        // Traced for the first case: spans 0, 1, 2, 4 with fractions 0, 1/3, 2/3, 0. Column 1
        // averages 100, blends 100 by 1/3 to 99, then 200 by 2/3 to 139. Column 2 averages 200 and
        // 255 to 227 and blends 200 by 2/3 to 216; pixel 4 lies outside.
        EXPECT_EQ(blues(run_pass(c.along_x, c.source, c.length)), c.expected);
        EXPECT_EQ(blues(reference_pass(c.along_x, c.source, c.length)), c.expected);
        // The same numbers down a column, counted from the bottom row.
        Bitmap column = transposed(c.source);
        EXPECT_EQ(blues(run_pass(c.along_y, column, c.length)), c.expected);
        EXPECT_EQ(blues(reference_pass(c.along_y, column, c.length)), c.expected);
    }
}

TEST(Passes, FifteenToElevenEndsOnPixelFourteen) {
    Bitmap row = gray_row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 250});
    const std::vector<int> result = blues(run_pass(Pass::shrink_x, row, 11));
    // Average of pixel 13 alone, pixel 13 again with weight 10 * 15 / 11 - 13,
    // then pixel 14 with a weight just below 1.
    const double r = 15.0 / 11.0;
    // The 11th column spans pixel 13 alone, since boundary 10 lies at 13.6 and boundary 11 just
    // short of 15.
    const double w10 = 10 * r - 13;
    const double w11 = 11 * r - 14;
    int d = int((w10 * 90 + 90) / (w10 + 1));
    d = int((w11 * 250 + d) / (w11 + 1));
    EXPECT_EQ(result.back(), d);
    EXPECT_EQ(d, 169);
    EXPECT_EQ(blues(reference_pass(Pass::shrink_x, row, 11)).back(), d);
}

TEST(Passes, EnlargeCopiesTheFourthByteAndShrinkClearsIt) {
    Bitmap row = gray_row({10, 20, 30});
    for (RGBQUAD& p : row.pixels) p.rgbReserved = 7;
    // Enlarging starts each target pixel from a source copy, fourth byte 7 included; shrinking
    // starts from an average, whose fourth byte is 0.
    Bitmap enlarged = run_pass(Pass::enlarge_x, row, 7);
    for (const RGBQUAD& p : enlarged.pixels) EXPECT_EQ(p.rgbReserved, 7);
    Bitmap shrunk = run_pass(Pass::shrink_x, row, 2);
    for (const RGBQUAD& p : shrunk.pixels) EXPECT_EQ(p.rgbReserved, 0);
}

Bitmap random_bitmap(std::mt19937& random, int width, int height) {
    Bitmap bitmap = reference::make_bitmap(width, height);
    std::uniform_int_distribution<int> byte(0, 255);
    // The fourth byte is random as well, so the passes' handling of it is compared too.
    for (RGBQUAD& p : bitmap.pixels) p = RGBQUAD{BYTE(byte(random)), BYTE(byte(random)), BYTE(byte(random)), BYTE(byte(random))};
    return bitmap;
}

TEST(Passes, MatchThePlainRulesBitForBit) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> length(1, 90);
    std::uniform_int_distribution<int> across(1, 6);
    for (int round = 0; round < 400; ++round) {
        int source_length = length(random);
        // Every fifth round shrinks by about 17 times, so spans cover many pixels.
        int target_length = round % 5 == 0 ? std::max(1, source_length / 17) : length(random);
        // Equal lengths have no pass to compare.
        if (source_length == target_length) continue;
        const bool shrinking = source_length > target_length;
        // other is the side across the pass, 1 to 6 pixels.
        const int other = across(random);
        Bitmap row_source = random_bitmap(random, source_length, other);
        Pass along_x = shrinking ? Pass::shrink_x : Pass::enlarge_x;
        std::string what = std::to_string(source_length) + " to " + std::to_string(target_length);
        expect_same_pixels(run_pass(along_x, row_source, target_length), reference_pass(along_x, row_source, target_length), "x " + what);
        Bitmap column_source = random_bitmap(random, other, source_length);
        Pass along_y = shrinking ? Pass::shrink_y : Pass::enlarge_y;
        expect_same_pixels(run_pass(along_y, column_source, target_length), reference_pass(along_y, column_source, target_length), "y " + what);
    }
    // Pictures of few values (flat areas, black and white): equal
    // neighbours and sums that divide evenly, where the quotients are whole.
    std::uniform_int_distribution<int> pick(0, 4);
    const BYTE few[] = {0, 1, 128, 254, 255};
    for (int round = 0; round < 200; ++round) {
        int source_length = length(random), target_length = length(random);
        if (source_length == target_length) continue;
        Bitmap source = random_bitmap(random, source_length, 3);
        // Each colour byte is one of the five values of few, and the fourth byte is 0.
        for (RGBQUAD& pixel : source.pixels) pixel = RGBQUAD{few[pick(random)], few[pick(random)], few[pick(random)], 0};
        for (Pass pass : {Pass::shrink_x, Pass::enlarge_x}) {
            // Only the pass that fits the direction, shrink or enlarge, is run.
            if ((pass == Pass::shrink_x) != (source_length > target_length)) continue;
            expect_same_pixels(run_pass(pass, source, target_length), reference_pass(pass, source, target_length), "few values x");
        }
        Bitmap column = transposed(source);
        Pass along_y = source_length > target_length ? Pass::shrink_y : Pass::enlarge_y;
        expect_same_pixels(run_pass(along_y, column, target_length), reference_pass(along_y, column, target_length), "few values y");
    }
    // Ratios whose products land just short of whole numbers, and long runs.
    for (auto [n, m] : {std::pair{15, 11}, {49, 3}, {1000, 999}, {999, 1000}, {3000, 96}, {7, 1}, {1, 9}}) {
        Bitmap source = random_bitmap(random, n, 2);
        // 3000 to 96 and 49 to 3 give long spans; 7 to 1 and 1 to 9 put a single pixel on one
        // side.
        Pass pass = n > m ? Pass::shrink_x : Pass::enlarge_x;
        expect_same_pixels(run_pass(pass, source, m), reference_pass(pass, source, m), std::to_string(n) + " to " + std::to_string(m));
    }
}

// A PackedDib of random pixels in one of the formats readers produce.
PackedDib random_packed_dib(std::mt19937& random, int width, int height, WORD bits, DWORD compression = BI_RGB) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes table;
    DWORD colors = 0;
    // Palette formats get all 2 to the bits entries of random bytes, so every index in the random
    // pixels has a colour.
    if (bits <= 8) {
        colors = DWORD(1) << bits;
        for (DWORD i = 0; i < 4 * colors; ++i) table.push_back(std::uint8_t(byte(random)));
    } else if (compression == BI_BITFIELDS) {
        colors = 3;
        // The three masks give 5, 6 and 5 bits for red, green and blue.
        for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) put32(table, mask);
    }
    // The image size is row bytes times the absolute height; a negative height stays in the
    // header, marking a top-down block.
    std::size_t image = std::size_t(packed_dib_row_bytes(std::uint32_t(width), bits)) * std::size_t(height < 0 ? -height : height);
    Bytes pixels(image);
    for (auto& b : pixels) b = std::uint8_t(byte(random));
    return make_packed_dib(info_header(width, height, bits, compression, colors, DWORD(image)), table, pixels);
}

TEST(ScalePackedDib, MatchesThePlainRulesBitForBit) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> length(1, 60);
    const struct { WORD bits; DWORD compression; } formats[] = {
        {24, BI_RGB}, {32, BI_RGB}, {8, BI_RGB}, {4, BI_RGB}, {1, BI_RGB}, {16, BI_RGB}, {16, BI_BITFIELDS},
        // Run-length pictures decode as a whole before the passes; random bytes are runs of every kind.
        {8, BI_RLE8}, {4, BI_RLE4}};
    for (int round = 0; round < 300; ++round) {
        // Formats cycle by round, so each is met about 33 times.
        const auto& format = formats[round % std::size(formats)];
        int width = length(random), height = length(random);
        if (round % 7 == 3) height = -height;  // top-down blocks
        PackedDibOwner dib(random_packed_dib(random, width, height, format.bits, format.compression));
        // Sometimes only the top-left part, as for a reduced JPEG.
        int sw = round % 4 == 1 ? std::max(1, width / 2) : width;
        // Every fourth round scales only the top-left half, at least one pixel each way.
        int sh = round % 4 == 1 ? std::max(1, std::abs(height) / 2) : std::abs(height);
        int tw = length(random), th = length(random);
        // Every sixth round keeps the width, and the round after it keeps the height, so one pass
        // is skipped.
        if (round % 6 == 0) tw = sw;
        if (round % 6 == 1) th = sh;
        HBITMAP bitmap = scale_packed_dib(dib.packed, sw, sh, tw, th);
        ASSERT_NE(bitmap, nullptr);
        // The expected picture is the decoder's 1:1 conversion of the same part, followed by the
        // reference passes in the same order.
        Bitmap expected = reference::scale(reference::convert(dib.packed, sw, sh), tw, th);
        expect_same_pixels(bitmap_pixels(bitmap), expected,
                           std::to_string(format.bits) + "-bit " + std::to_string(sw) + "x" + std::to_string(sh) + " to " +
                               std::to_string(tw) + "x" + std::to_string(th));
        DeleteObject(bitmap);
    }
}

TEST(ScalePackedDib, OnePixelComesThroughUnchanged) {
    // One 24-bit pixel with its row padded to 4 bytes; 10, 20 and 30 are blue, green and red.
    PackedDibOwner dib(make_packed_dib(info_header(1, 1, 24), {}, {10, 20, 30, 0}));
    HBITMAP bitmap = scale_packed_dib(dib.packed, 1, 1, 1, 1);
    Bitmap result = bitmap_pixels(bitmap);
    ASSERT_EQ(result.pixels.size(), 1u);
    EXPECT_EQ(result.pixels[0].rgbBlue, 10);
    EXPECT_EQ(result.pixels[0].rgbGreen, 20);
    EXPECT_EQ(result.pixels[0].rgbRed, 30);
    DeleteObject(bitmap);
}

TEST(ScalePackedDib, NoBitmapForASideOfZero) {
    // 2 x 2 at 24 bits: rows of 6 bytes padded to 8, 16 in all, every byte 50.
    PackedDibOwner dib(make_packed_dib(info_header(2, 2, 24), {}, Bytes(16, 50)));
    // Any zero side, source or target, gives no bitmap, as does a null block.
    for (auto size : {std::array{2, 2, 0, 2}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 2}, {2, 0, 2, 2}}) {
        EXPECT_EQ(scale_packed_dib(dib.packed, size[0], size[1], size[2], size[3]), nullptr);
    }
    EXPECT_EQ(scale_packed_dib(nullptr, 2, 2, 2, 2), nullptr);
}

TEST(ScalePackedDib, OnlyTheSideThatDiffersIsScaled) {
    // A 4 x 1 gray row 0, 100, 200, 255 becomes 24, 139, 216 whatever else
    // happens; with the height unchanged no y pass may touch it.
    PackedDibOwner dib(make_packed_dib(info_header(4, 1, 24), {},
                                       {0, 0, 0, 100, 100, 100, 200, 200, 200, 255, 255, 255}));
    HBITMAP bitmap = scale_packed_dib(dib.packed, 4, 1, 3, 1);
    EXPECT_EQ(blues(bitmap_pixels(bitmap)), (std::vector<int>{24, 139, 216}));
    DeleteObject(bitmap);

    // The same values down a column, bottom row first.
    PackedDibOwner column(make_packed_dib(info_header(1, 4, 24), {},
                                          {0, 0, 0, 0, 100, 100, 100, 0, 200, 200, 200, 0, 255, 255, 255, 0}));
    // Each 24-bit row of one pixel is padded with a fourth byte, and the first row in memory is
    // the bottom one.
    bitmap = scale_packed_dib(column.packed, 1, 4, 1, 3);
    EXPECT_EQ(blues(bitmap_pixels(bitmap)), (std::vector<int>{24, 139, 216}));
    DeleteObject(bitmap);
}

TEST(ScalePackedDib, TopLeftPartOfALargerBlockOnly) {
    // A 4 x 4 picture whose top-left 2 x 2 is gray 100 and the rest white;
    // scaled from its top-left 2 x 2, no white may show (truncation may
    // lower the gray a little).
    Bytes pixels(48, 255);
    // Rows of 4 pixels at 3 bytes are 12 bytes with no padding; the block is bottom-up, so rows 2
    // and 3 in memory are the top of the picture.
    for (int row = 2; row < 4; ++row) {  // the top two rows in memory
        // The first 6 bytes of a row are its two left pixels.
        for (int i = 0; i < 6; ++i) pixels[std::size_t(row * 12 + i)] = 100;
    }
    PackedDibOwner dib(make_packed_dib(info_header(4, 4, 24), {}, pixels));
    // Covers the same size, a reduction to one pixel, and an enlargement in both directions.
    for (auto target : {std::pair{2, 2}, std::pair{1, 1}, std::pair{3, 5}}) {
        HBITMAP bitmap = scale_packed_dib(dib.packed, 2, 2, target.first, target.second);
        Bitmap result = bitmap_pixels(bitmap);
        EXPECT_EQ(result.width, target.first);
        for (int value : blues(result)) {
            EXPECT_LE(value, 100);
            // The lower bound allows for truncation in the blends.
            EXPECT_GE(value, 97);
        }
        DeleteObject(bitmap);
    }
}

}  // namespace

// A decoder's rows fed top first give what scaling the whole block gives,
// bit for bit: ratios whole and not, long runs, one row, the width kept,
// enlarged or reduced.
TEST(RowScaler, RowsFedTopFirstMatchTheWholeBlockBitForBit) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(1, 70);
    struct Sizes { int sw, sh, tw, th; };
    std::vector<Sizes> cases = {{1500, 1125, 1272, 954}, {15, 11, 15, 11}, {49, 49, 3, 3},  {1000, 999, 999, 998},
                                {8, 3000, 8, 96},        {9, 7, 30, 1},    {5, 1, 2, 1},    {40, 40, 40, 1}};
    for (int round = 0; round < 200; ++round) {
        Sizes sizes{length(random), length(random), length(random), 0};
        // th stays at most sh, since the row scaler refuses to enlarge in y.
        sizes.th = std::uniform_int_distribution<int>(1, sizes.sh)(random);
        // Every fifth random case keeps the width.
        if (round % 5 == 0) sizes.tw = sizes.sw;
        cases.push_back(sizes);
    }
    for (const Sizes& sizes : cases) {
        const std::string what = std::to_string(sizes.sw) + "x" + std::to_string(sizes.sh) + " to " +
                                 std::to_string(sizes.tw) + "x" + std::to_string(sizes.th);
        // Rows of colour bytes and a fourth byte 0, as a 32-bit DIB row decodes.
        std::vector<RGBQUAD> top_first(std::size_t(sizes.sw) * std::size_t(sizes.sh));
        std::uniform_int_distribution<int> byte(0, 255);
        for (RGBQUAD& pixel : top_first) pixel = RGBQUAD{BYTE(byte(random)), BYTE(byte(random)), BYTE(byte(random)), 0};
        Bytes bottom_up;
        // Rows are written bottom row first, as a bottom-up 32-bit DIB stores them; at 4 bytes a
        // pixel, no row padding is needed.
        for (int row = sizes.sh - 1; row >= 0; --row) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(&top_first[std::size_t(row) * std::size_t(sizes.sw)]);
            bottom_up.insert(bottom_up.end(), bytes, bytes + 4 * std::size_t(sizes.sw));
        }
        PackedDibOwner dib(make_packed_dib(info_header(sizes.sw, sizes.sh, 32), {}, bottom_up));
        HBITMAP whole = scale_packed_dib(dib.packed, sizes.sw, sizes.sh, sizes.tw, sizes.th);
        ASSERT_NE(whole, nullptr) << what;

        // The scaler writes into fed, which must come out in the same bottom-row-first layout as
        // the whole-block section.
        Bitmap fed = reference::make_bitmap(sizes.tw, sizes.th);
        RowScaler* scaler = row_scaler_start(sizes.sw, sizes.sh, sizes.tw, sizes.th, fed.pixels.data());
        ASSERT_NE(scaler, nullptr) << what;
        // Rows go in top first, one call per source row, sh calls in all.
        for (int row = 0; row < sizes.sh; ++row)
            row_scaler_feed(scaler, &top_first[std::size_t(row) * std::size_t(sizes.sw)]);
        // Finish reports 1 once every row has been fed.
        EXPECT_EQ(row_scaler_finish(scaler), 1) << what;
        expect_same_pixels(fed, bitmap_pixels(whole), what);
        DeleteObject(whole);
    }
}

TEST(RowScaler, RefusesToEnlargeInYAndTellsOfRowsNotFed) {
    std::vector<RGBQUAD> pixels(16);
    // A th above sh, a zero width and a null target all give no scaler.
    EXPECT_EQ(row_scaler_start(4, 2, 4, 4, pixels.data()), nullptr);
    EXPECT_EQ(row_scaler_start(0, 2, 4, 1, pixels.data()), nullptr);
    EXPECT_EQ(row_scaler_start(4, 4, 4, 4, nullptr), nullptr);
    RowScaler* scaler = row_scaler_start(4, 4, 2, 2, pixels.data());
    ASSERT_NE(scaler, nullptr);
    const std::vector<RGBQUAD> row(4, RGBQUAD{1, 2, 3, 0});
    // Only 3 of the 4 rows are fed, so finish reports 0.
    for (int i = 0; i < 3; ++i) row_scaler_feed(scaler, row.data());
    EXPECT_EQ(row_scaler_finish(scaler), 0);
    EXPECT_EQ(row_scaler_finish(nullptr), 0);
}
