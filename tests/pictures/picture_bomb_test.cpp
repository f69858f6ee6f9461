// Small files whose headers claim huge or endless pictures: each is refused
// (the item keeps its icon) while the memory the process holds stays small.
// The files are made here; each is a few kilobytes at most.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "allocation_meter.h"
#include "bmp_builder.h"
#include "gif_encoder.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"
#include "webp_encoder.h"
#include "pictures/picture_loader.h"
#include "support/test_support.h"

namespace {

constexpr std::uint64_t kSmall = std::uint64_t(16) << 20;

// Comment segments behind the start-of-image marker, so a file claiming a
// large picture is as long as a real one could be.
void pad_jpeg(Bytes& bytes, std::size_t padding) {
    Bytes comments;
    while (padding > 0) {
        const std::size_t length = std::min<std::size_t>(padding, 65533);
        comments.insert(comments.end(), {0xFF, 0xFE, std::uint8_t((length + 2) >> 8), std::uint8_t(length + 2)});
        comments.insert(comments.end(), length, 'x');
        padding -= length;
    }
    bytes.insert(bytes.begin() + 2, comments.begin(), comments.end());
}

Bytes progressive_claiming(int side, bool arithmetic, std::size_t padding) {
    JpegPicture picture;
    picture.width = picture.height = 64;
    picture.progressive = true;
    picture.arithmetic = arithmetic;
    picture.pixel = [](int x, int y, std::uint8_t* samples) {
        samples[0] = std::uint8_t(x * 4), samples[1] = std::uint8_t(y * 4), samples[2] = 99;
    };
    Bytes bytes = encode_jpeg(picture);
    patch_jpeg_size(bytes, side, side);
    pad_jpeg(bytes, padding);
    return bytes;
}

// A progressive colour picture of exactly `count` scans (1 + 3 to 190): the
// DC scan, then each component's AC coefficients in bands of their own.
std::vector<jpeg_scan_info> scan_script(int count) {
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = 3;
    dc.component_index[0] = 0, dc.component_index[1] = 1, dc.component_index[2] = 2;
    scans.push_back(dc);
    for (int component = 0; component < 3; ++component) {
        const int bands = (count - 1) / 3 + (component < (count - 1) % 3 ? 1 : 0);
        for (int band = 0; band < bands; ++band) {
            jpeg_scan_info ac{};
            ac.comps_in_scan = 1;
            ac.component_index[0] = component;
            ac.Ss = 1 + 63 * band / bands;
            ac.Se = 63 * (band + 1) / bands;
            scans.push_back(ac);
        }
    }
    return scans;
}

Bytes jpeg_of_scans(int count) {
    JpegPicture picture;
    picture.width = 256;
    picture.height = 192;
    picture.scans = scan_script(count);
    picture.pixel = [](int x, int y, std::uint8_t* samples) {
        samples[0] = std::uint8_t(x), samples[1] = std::uint8_t(y), samples[2] = std::uint8_t(x ^ y);
    };
    return encode_jpeg(picture);
}

Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
    PngPicture picture;
    picture.width = picture.height = 16;
    picture.rows.assign(16, Bytes(48, 77));
    Bytes bytes = encode_png(picture);
    put_be32(bytes, 16, width);
    put_be32(bytes, 20, height);
    put_be32(bytes, 29, std::uint32_t(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

Bytes bmp_claiming(std::int32_t width, std::int32_t height, std::uint16_t bit_count, std::uint32_t compression,
                   Bytes pixels) {
    BmpFile bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bit_count = bit_count;
    bmp.compression = compression;
    if (bit_count <= 8) bmp.palette.assign(std::size_t(1) << bit_count, RGBQUAD{200, 100, 50, 0});
    bmp.pixels = std::move(pixels);
    if (compression != BI_RGB) bmp.size_image = std::uint32_t(bmp.pixels.size());
    return make_bmp_bytes(bmp);
}

// Runs of one colour, 255 pixels each, with an end of line now and then:
// what an RLE8 picture of a few hundred bytes can paint.
Bytes rle8_stream(int runs) {
    Bytes stream;
    for (int i = 0; i < runs; ++i) {
        stream.insert(stream.end(), {255, 1});
        if (i % 8 == 7) stream.insert(stream.end(), {0, 0});
    }
    stream.insert(stream.end(), {0, 1});
    return stream;
}

// A GIF whose 1 x 1 frame sits on a screen of the given size: the rest of
// the screen costs the file nothing.
Bytes gif_screen_claiming(int width, int height) {
    GifFrame frame;
    frame.width = frame.height = 1;
    frame.indices = {1};
    return encode_gif(GifPicture{width, height, gif_palette(1, 0), {frame}});
}

// A lossless WebP of one colour: a few dozen bytes at any size.
Bytes flat_webp(int width, int height) {
    RgbaPicture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 200)};
    return encode_webp(picture, true);
}

// Filler that carries no picture data. GIF: a comment before the trailer.
Bytes gif_with_comment(Bytes gif, std::size_t length) {
    Bytes comment = {0x21, 0xFE};
    for (std::size_t left = length; left > 0;) {
        const std::size_t block = std::min<std::size_t>(left, 255);
        comment.push_back(std::uint8_t(block));
        comment.insert(comment.end(), block, 'x');
        left -= block;
    }
    comment.push_back(0);
    gif.insert(gif.end() - 1, comment.begin(), comment.end());
    return gif;
}

void put_le(Bytes& bytes, std::size_t offset, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[offset + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// An animation's canvas claimed larger (the extended header's sides, less
// one, in three bytes each), and a chunk no reader knows of `padding` bytes.
Bytes webp_animation_on_canvas(const Bytes& animation, int width, int height, std::size_t padding) {
    Bytes bytes = animation;
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "VP8X");
    put_le(bytes, 24, std::uint32_t(width - 1), 3);
    put_le(bytes, 27, std::uint32_t(height - 1), 3);
    if (padding) {
        bytes.insert(bytes.end(), {'Z', 'Z', 'Z', 'Z', 0, 0, 0, 0});
        put_le(bytes, bytes.size() - 4, std::uint32_t(padding), 4);
        bytes.insert(bytes.end(), padding + (padding & 1), 0);
    }
    put_le(bytes, 4, std::uint32_t(bytes.size() - 8), 4);
    return bytes;
}

// A JPEG claiming a vast picture with zeros behind its end marker.
Bytes jpeg_claiming_with_trailer(int width, int height, std::size_t trailer) {
    Bytes bytes = flat_jpeg(16, 16, 90, 120, 150);
    patch_jpeg_size(bytes, width, height);
    bytes.insert(bytes.end(), trailer, 0);
    return bytes;
}

// Pixels no coder can shrink much.
std::uint32_t next_noise(std::uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 24;  // the high bits: the low ones repeat soon
}

Bytes noise_gif_on_screen(int screen, int left, int top, int side) {
    GifFrame frame;
    frame.left = left, frame.top = top, frame.width = frame.height = side;
    std::uint32_t state = 7;
    for (int i = 0; i < side * side; ++i) frame.indices.push_back(std::uint8_t(next_noise(&state)));
    return encode_gif(GifPicture{screen, screen, gif_palette(8, 1), {frame}});
}

Bytes noise_webp_animation_on_canvas(int canvas, int side) {
    RgbaPicture frame{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 4)};
    std::uint32_t state = 11;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = std::uint8_t(next_noise(&state));
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    // Two frames that differ, or the encoder makes a still picture of them.
    return webp_animation_on_canvas(encode_webp_animation({frame, rgba_pattern(side, side, false)}), canvas, canvas, 0);
}

// A photo as cameras write it: an Exif segment holding a small JPEG (with
// its own end marker) before the picture, and bytes behind the picture's end.
Bytes jpeg_with_exif_thumbnail_and_trailer(int width, int height) {
    Bytes bytes = flat_jpeg(width, height, 40, 160, 220);
    const Bytes thumbnail = flat_jpeg(160, 120, 1, 2, 3);
    Bytes exif = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
    exif[2] = std::uint8_t((exif.size() - 2) >> 8);
    exif[3] = std::uint8_t(exif.size() - 2);
    bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
    bytes.insert(bytes.end(), 5000, 0);
    return bytes;
}

struct Bomb {
    const char* what;
    Bytes bytes;
};

TEST(PictureBomb, IsRefusedWhileMemoryStaysSmall) {
    const Bomb bombs[] = {
        {"32-bit BMP claiming 16383 x 16384", bmp_claiming(16383, 16384, 32, BI_RGB, Bytes(1000, 0x40))},
        {"1-bit BMP claiming 92600 x 92600", bmp_claiming(92600, 92600, 1, BI_RGB, {})},
        {"RLE8 BMP claiming 16000 x 16000", bmp_claiming(16000, 16000, 8, BI_RLE8, rle8_stream(100))},
        {"progressive JPEG claiming 16384 x 16384", progressive_claiming(16384, false, 14000)},
        {"the same, as long as a real one could be", progressive_claiming(16384, false, 300000)},
        {"the same, arithmetic-coded", progressive_claiming(16384, true, 300000)},
        {"progressive JPEG of 190 scans", jpeg_of_scans(190)},
        {"PNG claiming 16384 x 16384", png_claiming(16384, 16384)},
        {"GIF screen of 65535 x 65535 around one pixel", gif_screen_claiming(65535, 65535)},
        {"lossless WebP of one colour, 4000 x 4000", flat_webp(4000, 4000)},
        // Filler counts for nothing: comments, unknown chunks, bytes after the end.
        {"GIF screen of 16384 x 16384 around one pixel, with a comment of 70,000 bytes",
         gif_with_comment(gif_screen_claiming(16384, 16384), 70000)},
        {"animated WebP, a 16 x 16 frame on a 16384 x 16384 canvas, with a chunk of 270,000 bytes",
         webp_animation_on_canvas(
             encode_webp_animation({rgba_pattern(16, 16, false), rgba_pattern(16, 16, true)}), 16384, 16384, 270000)},
        {"JPEG claiming 65500 x 65500, with 4.3 MB of zeros after its end", jpeg_claiming_with_trailer(65500, 65500, 4300000)},
    };
    TempDir dir;
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.what);
        std::string path = dir.file("bomb");
        ASSERT_TRUE(write_file_bytes(path, bomb.bytes));
        allocation_meter_start();
        ThumbnailResult result{7, 8, nullptr};
        const int read = make_thumbnail(picture_path(path).c_str(), 128, 128, &result);
        const std::uint64_t peak = allocation_meter_peak_bytes();
        std::printf("  %s (%zu bytes): %s, at most %llu bytes held\n", bomb.what, bomb.bytes.size(),
                    read ? "read" : "refused", static_cast<unsigned long long>(peak));
        EXPECT_EQ(read, 0);
        if (result.bitmap) DeleteObject(result.bitmap);
        if (allocation_meter_available()) {
            EXPECT_LT(peak, kSmall);
        }
    }
}

// The limits leave real pictures alone: scan counts up to the limit, and
// BMP files cut short that still hold an eighth of their rows.
TEST(PictureBomb, PicturesWithinTheLimitsStillShow) {
    Bytes cut = bmp_claiming(2000, 1500, 24, BI_RGB, Bytes(2000 * 3 * 1500 / 8 + 6000, 0x40));
    const Bomb pictures[] = {
        {"progressive JPEG of 100 scans", jpeg_of_scans(100)},
        {"24-bit BMP holding an eighth of its rows", cut},
        {"RLE8 BMP as large as its stream can paint", bmp_claiming(2000, 1000, 8, BI_RLE8, rle8_stream(9000))},
        {"GIF screen of 2000 x 2000 around one pixel", gif_screen_claiming(2000, 2000)},
        {"lossless WebP of one colour, 2000 x 2000", flat_webp(2000, 2000)},
        {"flat JPEG of 2600 x 1700 with an Exif thumbnail and bytes after its end",
         jpeg_with_exif_thumbnail_and_trailer(2600, 1700)},
    };
    TempDir dir;
    for (const Bomb& picture : pictures) {
        SCOPED_TRACE(picture.what);
        std::string path = dir.file("picture");
        ASSERT_TRUE(write_file_bytes(path, picture.bytes));
        ThumbnailResult result{};
        EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &result), 1);
        EXPECT_NE(result.bitmap, nullptr);
        if (result.bitmap) DeleteObject(result.bitmap);
    }
}

// A frame that is a small part of a vast canvas, with data enough for the
// canvas: the canvas is never made; the thumbnail is the canvas fitted into
// the box, the frame at its scaled place and the rest black.
TEST(PictureBomb, AFrameOnAVastCanvasGoesIntoTheFittedPicture) {
    struct Placed {
        const char* what;
        Bytes bytes;
        int left, top, side;  // the frame on the 16384 x 16384 canvas
    };
    const Placed cases[] = {
        {"GIF, 256 x 256 pixels of noise at (8000, 4000)", noise_gif_on_screen(16384, 8000, 4000, 256), 8000, 4000,
         256},
        {"animated WebP, 300 x 300 pixels of noise at its corner", noise_webp_animation_on_canvas(16384, 300), 0, 0,
         300},
    };
    TempDir dir;
    for (const Placed& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("canvas");
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        allocation_meter_start();
        ThumbnailResult result{};
        ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &result), 1);
        if (allocation_meter_available()) {
            EXPECT_LT(allocation_meter_peak_bytes(), kSmall);
        }
        EXPECT_EQ(result.width, 16384);
        EXPECT_EQ(result.height, 16384);
        BITMAP bitmap{};
        ASSERT_TRUE(result.bitmap && GetObject(result.bitmap, sizeof bitmap, &bitmap));
        ASSERT_EQ(bitmap.bmWidth, 128);
        ASSERT_EQ(bitmap.bmHeight, 128);
        const auto* pixels = static_cast<const std::uint32_t*>(bitmap.bmBits);
        auto pixel = [&](int x, int y) { return pixels[std::size_t(127 - y) * 128 + std::size_t(x)] & 0xFFFFFF; };
        // 128 / 16384 of a pixel a canvas pixel.
        const int x = (c.left + c.side / 2) / 128, y = (c.top + c.side / 2) / 128;
        EXPECT_NE(pixel(x, y), 0u);
        int lit = 0;
        for (int row = 0; row < 128; ++row)
            for (int column = 0; column < 128; ++column) lit += pixel(column, row) != 0;
        EXPECT_LE(lit, 9);  // the frame's place: two or three pixels a side
        DeleteObject(result.bitmap);
    }
}

TEST(PictureBomb, OneScanMoreThanTheLimitIsRefused) {
    TempDir dir;
    std::string path = dir.file("scans.jpg");
    ASSERT_TRUE(write_file_bytes(path, jpeg_of_scans(101)));
    ThumbnailResult result{};
    EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &result), 0);
}

}  // namespace
