// The WebP reader against the pictures the tests encode and, where the
// tests run natively, against libwebp's own dwebp, at full size and scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "block_rgb.h"
#include "webp_encoder.h"
#include "pictures/dib_decoder.h"
#include "pictures/picture_loader.h"
#include "pictures/webp_reader.h"
#include "support/test_support.h"

namespace {

// Rebuilds a packed DIB from a 32-bit bitmap's pixels by putting a 40-byte BITMAPINFOHEADER in
// front of them, so rgb_of_block reads a thumbnail the way it reads the reader's output. A null
// bitmap or a failed GetObject gives an empty result.
Rgb rgb_of_bitmap(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return {};
    // A 32-bit DIB section is a packed DIB's pixels without the header.
    std::vector<std::uint8_t> block(40 + std::size_t(bm.bmWidth) * bm.bmHeight * 4);
    BITMAPINFOHEADER header{};
    // The header copies the bitmap's width and height unchanged, so the row order stays the
    // bitmap's own.
    header.biSize = 40, header.biWidth = bm.bmWidth, header.biHeight = bm.bmHeight, header.biPlanes = 1;
    header.biBitCount = 32;
    std::memcpy(block.data(), &header, 40);
    std::memcpy(block.data() + 40, bm.bmBits, block.size() - 40);
    return rgb_of_block(block.data(), block.size());
}

// Alpha laid over black, as a PNG's: C x A / 255 rounded.
Rgb over_black(const std::vector<std::uint8_t>& rgba) {
    Rgb rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Adding 127 rounds to nearest. C = 200 with A = 128 gives (25600 + 127) / 255 = 100, and
        // C = 255 with A = 255 stays 255.
        for (int c = 0; c < 3; ++c) rgb.push_back(std::uint8_t((rgba[i + c] * rgba[i + 3] + 127) / 255));
    }
    return rgb;
}

// The odd sizes (71 × 43) make any row or channel slip show. Lossless encoding means the decoded
// pixels must equal the pattern composited over black, byte for byte.
TEST(WebpReader, LosslessPicturesReadExactlyWithAlphaOverBlack) {
    TempDir dir;
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        const RgbaPicture picture = rgba_pattern(71, 43, alpha);
        const std::string path = dir.file("picture.webp");
        ASSERT_TRUE(write_file_bytes(path, encode_webp(picture, true)));
        PackedDib block = read_picture_with(path, read_webp);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(packed_dib_header(block)->biWidth, 71);
        EXPECT_EQ(packed_dib_header(block)->biHeight, 43);
        EXPECT_TRUE(rgb_of_block(block, GlobalSize(block)) == over_black(picture.pixels));
        GlobalFree(block);
    }
}

TEST(WebpReader, AnAnimationShowsItsFirstFrame) {
    RgbaPicture first = rgba_pattern(40, 30, true), second = rgba_pattern(40, 30, false);
    // Reversing the bytes makes the second frame differ from the first, so a reader that showed it
    // would fail the comparison.
    std::reverse(second.pixels.begin(), second.pixels.end());
    TempDir dir;
    const std::string path = dir.file("animation.webp");
    ASSERT_TRUE(write_file_bytes(path, encode_webp_animation({first, second})));
    PackedDib block = read_picture_with(path, read_webp);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(rgb_of_block(block, GlobalSize(block)) == over_black(first.pixels));
    GlobalFree(block);
    // Through the loader the scaler fits it, as any full-size picture.
    ThumbnailResult result{};
    // A 40 × 30 animation in a 20 × 20 box fits to 20 × 15, while result.width keeps the full 40.
    // The bitmap holds 20 × 15 × 3 = 900 colour bytes.
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 20, 20, &result), 1);
    EXPECT_EQ(result.width, 40);
    EXPECT_EQ(rgb_of_bitmap(result.bitmap).size(), std::size_t(20 * 15 * 3));
    DeleteObject(result.bitmap);
}

TEST(WebpReader, FileCutShortKeepsItsRowsAndOneWithoutRowsIsRefused) {
    const RgbaPicture picture = rgba_pattern(96, 96, false);
    const Bytes whole = encode_webp(picture, false, 90);
    TempDir dir;
    const std::string path = dir.file("cut.webp");
    // Keeps the first two thirds of a lossy 96 × 96 file, so the top rows decode and the later
    // rows are missing.
    ASSERT_TRUE(write_file_bytes(path, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 2 / 3))));
    PackedDib block = read_picture_with(path, read_webp);
    ASSERT_NE(block, nullptr);
    const Rgb rgb = rgb_of_block(block, GlobalSize(block));
    GlobalFree(block);
    const std::size_t row = 96 * 3;
    // The top row must carry picture content, and the bottom row must be all zero: the black of
    // rows the cut file never reached.
    EXPECT_TRUE(std::any_of(rgb.begin(), rgb.begin() + std::ptrdiff_t(row), [](std::uint8_t v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(rgb.end() - std::ptrdiff_t(row), rgb.end(), [](std::uint8_t v) { return v == 0; }));
    // Prefixes of 12, 30 and 40 bytes hold no decodable row and must give no picture at all.
    for (std::size_t size : {std::size_t(12), std::size_t(30), std::size_t(40)}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(write_file_bytes(path, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size))));
        EXPECT_EQ(read_picture_with(path, read_webp), nullptr);
    }
}

#ifdef KORVANE_DWEBP
// dwebp's PAM output: red, green, blue, alpha after a text header.
std::vector<std::uint8_t> dwebp(const std::string& path, const std::string& options, TempDir& dir) {
    const std::string out = dir.file("dwebp.pam");
    // Leak detection is switched off for the child dwebp, and the quoted paths keep any spaces
    // intact in the shell command.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(KORVANE_DWEBP) + " " + options + " -pam -quiet '" + path + "' -o '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Bytes pam = read_file_bytes(out);
    const std::string text(pam.begin(), pam.end());
    const std::size_t end = text.find("ENDHDR\n");
    EXPECT_NE(end, std::string::npos);
    // "ENDHDR\n" is 7 bytes, so the pixels start 7 bytes past where it was found. A missing header
    // gives an empty vector, which then fails the comparison.
    return end == std::string::npos ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(pam.begin() + std::ptrdiff_t(end + 7), pam.end());
}

TEST(WebpReader, AgreesWithLibwebpsOwnDecoderAtFullSizeAndScaled) {
    TempDir dir;
    struct Case {
        const char* what;
        Bytes bytes;
    } const cases[] = {
        {"lossy", encode_webp(rgba_pattern(203, 117, false), false, 75)},
        {"lossy with alpha", encode_webp(rgba_pattern(203, 117, true), false, 75)},
        {"lossless with alpha", encode_webp(rgba_pattern(203, 117, true), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("picture.webp");
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        PackedDib block = read_picture_with(path, read_webp);
        ASSERT_NE(block, nullptr);
        // dwebp's RGBA output goes through the same over-black composition as the expected side of
        // the lossless test.
        EXPECT_TRUE(rgb_of_block(block, GlobalSize(block)) == over_black(dwebp(path, "", dir)));
        GlobalFree(block);
        // The thumbnail is libwebp's own scaled decode, fitted into the box.
        ThumbnailResult result{};
        // In a 64 × 64 box, 203 × 117 becomes 64 wide and 117 × 64 / 203 = 36.9 high. The test
        // compares against dwebp -scale 64 36, so it expects 36, while the result still reports
        // the full 203 × 117.
        ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 64, 64, &result), 1);
        EXPECT_EQ(result.width, 203);
        EXPECT_EQ(result.height, 117);
        EXPECT_TRUE(rgb_of_bitmap(result.bitmap) == over_black(dwebp(path, "-scale 64 36", dir)));
        DeleteObject(result.bitmap);
    }
}
#endif

}  // namespace
