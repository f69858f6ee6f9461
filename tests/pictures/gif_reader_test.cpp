// The GIF reader against the pictures the tests encode and, where the tests
// run natively, against giflib's own gif2rgb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "block_rgb.h"
#include "gif_encoder.h"
#include "pictures/dib_decoder.h"
#include "pictures/gif_reader.h"
#include "pictures/picture_loader.h"
#include "support/test_support.h"

namespace {

// Passes the block's allocated size to the shared ::rgb_of_block, or 0 for a null block.
Rgb rgb_of_block(PackedDib block) { return ::rgb_of_block(block, block ? GlobalSize(block) : 0); }

// What the first frame shows: its palette's colours, black where it is
// transparent or does not reach.
Rgb expected_rgb(const GifPicture& picture) {
    // Only the first frame counts, and the buffer starts at zero, so transparent pixels and screen
    // outside the frame stay black.
    const GifFrame& frame = picture.frames[0];
    const std::vector<GifColorType>& palette = frame.palette.empty() ? picture.palette : frame.palette;
    Rgb rgb(std::size_t(picture.screen_width) * picture.screen_height * 3, 0);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const int index = frame.indices[std::size_t(y) * frame.width + x];
            if (index == frame.transparent) continue;
            // Screen offset of frame pixel x, y; for the frame at 13, 7 on the 80-wide screen, its
            // pixel 0, 0 lands at byte (7 * 80 + 13) * 3 = 1719.
            std::uint8_t* p = &rgb[(std::size_t(frame.top + y) * picture.screen_width + frame.left + x) * 3];
            p[0] = palette[index].Red, p[1] = palette[index].Green, p[2] = palette[index].Blue;
        }
    }
    return rgb;
}

// Indices repeat in runs of three along a row and shift by five per row; for x 7, y 2 and 16
// colours the index is (2 + 10) % 16 = 12.
GifFrame pattern_frame(int left, int top, int width, int height, int colors) {
    GifFrame frame;
    frame.left = left, frame.top = top, frame.width = width, frame.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) frame.indices.push_back(std::uint8_t((x / 3 + y * 5) % colors));
    }
    return frame;
}

struct GifCase {
    const char* what;
    GifPicture picture;
    // Only these cases are run through gif2rgb in AgreesWithGiflibsOwnDecoder.
    bool opaque_and_whole;  // what gif2rgb shows the same way
};

std::vector<GifCase> gif_cases() {
    std::vector<GifCase> cases;
    // Odd sizes and a full 256-entry global palette.
    GifPicture global{61, 37, gif_palette(8, 1), {pattern_frame(0, 0, 61, 37, 256)}};
    cases.push_back({"global palette", global, true});
    // A two-entry global palette, overridden by the sixteen-entry local one set on the next line.
    GifPicture local{50, 20, gif_palette(1, 2), {pattern_frame(0, 0, 50, 20, 16)}};
    local.frames[0].palette = gif_palette(4, 9);
    cases.push_back({"local palette over a global one", local, true});
    GifPicture interlaced{33, 29, gif_palette(6, 3), {pattern_frame(0, 0, 33, 29, 64)}};
    interlaced.frames[0].interlaced = true;
    cases.push_back({"interlaced", interlaced, true});
    GifPicture transparent = global;
    // Every pixel with index 5 must come out black.
    transparent.frames[0].transparent = 5;
    cases.push_back({"transparent index", transparent, false});
    // A 40 x 30 frame at 13, 7 on an 80 x 60 screen, leaving a black border around it.
    GifPicture placed{80, 60, gif_palette(5, 4), {pattern_frame(13, 7, 40, 30, 32)}};
    cases.push_back({"frame inside a larger screen", placed, false});
    GifPicture animated = global;
    // The second frame covers the whole screen with its own palette; the reader must still show
    // only the first.
    GifFrame second = pattern_frame(0, 0, 61, 37, 7);
    second.palette = gif_palette(3, 200);
    animated.frames.push_back(second);
    cases.push_back({"the first of two frames", animated, false});
    return cases;
}

TEST(GifReader, FirstFrameThroughItsPaletteWithTransparencyBlack) {
    TempDir dir;
    for (const GifCase& c : gif_cases()) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("picture.gif");
        ASSERT_TRUE(write_file_bytes(path, encode_gif(c.picture)));
        PackedDib block = read_picture_with(path, read_gif);
        ASSERT_NE(block, nullptr);
        // The block takes the screen's size, not the frame's.
        EXPECT_EQ(packed_dib_header(block)->biWidth, c.picture.screen_width);
        EXPECT_EQ(packed_dib_header(block)->biHeight, c.picture.screen_height);
        EXPECT_TRUE(rgb_of_block(block) == expected_rgb(c.picture));
        GlobalFree(block);
    }
}

#ifdef KORVANE_GIF2RGB
// giflib's gif2rgb paints every frame of a file onto its screen, so it
// agrees for single opaque frames that cover the screen.
TEST(GifReader, AgreesWithGiflibsOwnDecoder) {
    TempDir dir;
    for (const GifCase& c : gif_cases()) {
        if (!c.opaque_and_whole) continue;
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("picture.gif"), out = dir.file("picture.rgb");
        ASSERT_TRUE(write_file_bytes(path, encode_gif(c.picture)));
        // The tool is built like the libraries, with AddressSanitizer, and leaks on exit.
        const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(KORVANE_GIF2RGB) + " -1 -o '" + out + "' '" + path + "' 2>/dev/null";
        // A nonzero status means gif2rgb failed, and the command is printed for the failure
        // message.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        PackedDib block = read_picture_with(path, read_gif);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(rgb_of_block(block) == read_file_bytes(out));
        GlobalFree(block);
    }
}
#endif

TEST(GifReader, FileCutShortKeepsItsRowsAndOneWithoutRowsIsRefused) {
    GifPicture picture{64, 64, gif_palette(8, 7), {pattern_frame(0, 0, 64, 64, 256)}};
    // Noise compresses poorly, so the rows spread over the whole file.
    for (std::size_t i = 0; i < picture.frames[0].indices.size(); ++i) {
        picture.frames[0].indices[i] = std::uint8_t((i * 2654435761u) >> 13);
    }
    const Bytes whole = encode_gif(picture);
    const Rgb expected = expected_rgb(picture);
    TempDir dir;
    const std::string path = dir.file("cut.gif");
    // The first half of the encoded file.
    Bytes half(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
    ASSERT_TRUE(write_file_bytes(path, half));
    PackedDib block = read_picture_with(path, read_gif);
    ASSERT_NE(block, nullptr);
    const Rgb rgb = rgb_of_block(block);
    GlobalFree(block);
    // Some top rows as they are, the bottom row black.
    const std::size_t row = 64 * 3;
    // The first screen row must match exactly; the last row, whose data was cut off, must be all
    // zero.
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + std::ptrdiff_t(row), expected.begin()));
    EXPECT_TRUE(std::all_of(rgb.end() - std::ptrdiff_t(row), rgb.end(), [](std::uint8_t v) { return v == 0; }));

    // 6 signature bytes and the 7-byte screen descriptor make 13, then the 256 * 3 palette and the
    // 10-byte image descriptor.
    const std::size_t header = 13 + 256 * 3 + 10;  // screen, palette, frame descriptor
    // Cuts after the signature, after the screen descriptor, after the image descriptor and 3
    // bytes into the image data must each give a null block.
    for (std::size_t size : {std::size_t(6), std::size_t(13), header, header + 3}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(write_file_bytes(path, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size))));
        EXPECT_EQ(read_picture_with(path, read_gif), nullptr);
    }
    // A screen without any frame.
    ASSERT_TRUE(write_file_bytes(path, encode_gif(GifPicture{8, 8, gif_palette(1, 0), {}})));
    EXPECT_EQ(read_picture_with(path, read_gif), nullptr);
}

TEST(GifReader, TheLoaderFindsItByContent) {
    TempDir dir;
    // A 300 x 150 picture in a 100 x 100 box keeps its shape and becomes 100 x 50.
    GifPicture picture{300, 150, gif_palette(2, 0), {pattern_frame(0, 0, 300, 150, 4)}};
    // The .png name does not match the GIF content.
    const std::string path = dir.file("really_a_gif.png");
    ASSERT_TRUE(write_file_bytes(path, encode_gif(picture)));
    ThumbnailResult result{};
    // result.width and height report the source picture's size, while the bitmap has the
    // thumbnail's size.
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 100, 100, &result), 1);
    EXPECT_EQ(result.width, 300);
    EXPECT_EQ(result.height, 150);
    BITMAP bm{};
    ASSERT_TRUE(GetObject(result.bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 100);
    EXPECT_EQ(bm.bmHeight, 50);
    DeleteObject(result.bitmap);
}

}  // namespace
