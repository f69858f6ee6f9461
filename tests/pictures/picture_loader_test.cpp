#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "pictures/jpeg_reader.h"
#include "pictures/picture_file.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"
#include "pictures/resampler.h"
#include "support/test_support.h"
#include "allocation_meter.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"

namespace {

struct FitCase {
    int w, h, box_width, box_height;
    int target_width, target_height;
};

TEST(FitIntoBox, WorkedExamplesAndEdges) {
    const FitCase cases[] = {
        {200, 150, 128, 128, 128, 96},      // a 1600 x 1200 JPEG decoded at 1/8
        {100, 300, 64, 64, 21, 64},
        {50, 40, 128, 128, 50, 40},         // never enlarged
        {300, 300, 128, 128, 128, 128},
        {1, 50, 32, 32, 1, 32},             // a 1 x 200 JPEG decoded at 1/4
        // A side that would be 0 becomes 1; the other keeps its size.
        {2000, 10, 128, 128, 128, 1},
        {10, 2000, 128, 128, 1, 128},
        {2000, 10, 1, 1, 1, 1},
        {2000, 10, 0, 0, 2000, 10},
        {1600, 1200, 0, 0, 1600, 1200},     // empty box: the picture 1:1
        {1600, 1200, 0, 128, 1600, 1200},
        {200, 100, 64, 32, 64, 16},         // a box that is not square
        {129, 129, 128, 128, 128, 128},     // one pixel larger than the box
        {127, 127, 128, 128, 127, 127},     // one pixel smaller
        {128, 60, 128, 128, 128, 60},       // as wide as the box and less high
        {60, 128, 128, 128, 60, 128},
        {0, 0, 128, 128, 0, 0},
        // 65500 x 40000 overflows 32 bits; the 64-bit product gives the
        // proportional size.
        {65500, 65499, 40000, 40000, 40000, 39999},
        {1, INT_MAX, 256, 256, 1, 256},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " in " << c.box_width << " x " << c.box_height);
        ThumbnailSize size = fit_into_box(c.w, c.h, c.box_width, c.box_height);
        EXPECT_EQ(size.width, c.target_width);
        EXPECT_EQ(size.height, c.target_height);
    }
}

Bytes bmp_24(int width, int height, BYTE blue, BYTE green, BYTE red) {
    std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    Bytes bytes(54 + stride * height, 0);
    auto put = [&](std::size_t offset, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes[offset + i] = BYTE(value >> (8 * i));
    };
    put(0, 0x4D42, 2);
    put(2, std::uint32_t(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE* p = &bytes[54 + y * stride + x * 3];
            p[0] = blue, p[1] = green, p[2] = red;
        }
    }
    return bytes;
}

Bytes flat_png(int width, int height, BYTE red, BYTE green, BYTE blue) {
    PngPicture picture;
    picture.width = png_uint_32(width);
    picture.height = png_uint_32(height);
    Bytes row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {red, green, blue});
    picture.rows.assign(std::size_t(height), row);
    return encode_png(picture);
}

struct BitmapSize {
    int width = 0, height = 0;
};

BitmapSize size_of(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return {};
    return {int(bm.bmWidth), int(bm.bmHeight)};
}

struct LoaderCase {
    const char* name;
    Bytes bytes;
    int box_width, box_height;
    int width, height;                // reported
    int bitmap_width, bitmap_height;  // 0 x 0: no bitmap
};

TEST(MakeThumbnail, WorkedExamples) {
    const LoaderCase cases[] = {
        {"photo.jpg", flat_jpeg(1600, 1200, 200, 180, 160), 128, 128, 1600, 1200, 128, 96},
        {"photo200.jpg", flat_jpeg(1600, 1200, 200, 180, 160), 200, 200, 1600, 1200, 200, 150},
        {"tall.png", flat_png(100, 300, 10, 200, 30), 64, 64, 100, 300, 21, 64},
        {"small.bmp", bmp_24(50, 40, 1, 2, 3), 128, 128, 50, 40, 50, 40},
        {"square.png", flat_png(300, 300, 9, 9, 9), 128, 128, 300, 300, 128, 128},
        // Thin pictures keep a side of one pixel, also when the decoder's
        // reduction leaves less than one whole pixel.
        {"line.jpg", flat_jpeg(1, 200, 90, 90, 90), 32, 32, 1, 200, 1, 32},
        {"banner.png", flat_png(2000, 10, 90, 90, 90), 128, 128, 2000, 10, 128, 1},
        {"rule.bmp", bmp_24(3, 900, 90, 90, 90), 64, 64, 3, 900, 1, 64},
        {"natural.jpg", flat_jpeg(333, 222, 90, 90, 90), 0, 0, 333, 222, 333, 222},
        {"wide.png", flat_png(200, 100, 1, 1, 1), 64, 32, 200, 100, 64, 16},
        // Readers go by content, never by name.
        {"really_a_png.jpg", flat_png(40, 20, 1, 2, 3), 128, 128, 40, 20, 40, 20},
    };
    TempDir dir;
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        ThumbnailResult result{-1, -1, nullptr};
        ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), c.box_width, c.box_height, &result), 1);
        EXPECT_EQ(result.width, c.width);
        EXPECT_EQ(result.height, c.height);
        BitmapSize size = size_of(result.bitmap);
        EXPECT_EQ(size.width, c.bitmap_width);
        EXPECT_EQ(size.height, c.bitmap_height);
        EXPECT_EQ(result.bitmap != nullptr, c.bitmap_width != 0);
        if (result.bitmap) DeleteObject(result.bitmap);
    }
}

TEST(MakeThumbnail, ReducedJpegIsScaledFromItsCornerOnly) {
    // If the black rest of the full-size block were scaled in, the edges of
    // the thumbnail would darken.
    TempDir dir;
    std::string path = dir.file("white.jpg");
    ASSERT_TRUE(write_file_bytes(path, flat_jpeg(1603, 1201, 250, 250, 250)));
    ThumbnailResult result{};
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &result), 1);
    ASSERT_NE(result.bitmap, nullptr);
    BITMAP bm{};
    int got = GetObject(result.bitmap, sizeof bm, &bm);
    // The decoder fills 201 x 151 pixels; the partial last column and row
    // are left out, so 200 x 150 is scaled to 128 x 96.
    EXPECT_EQ(bm.bmWidth, 128);
    EXPECT_EQ(bm.bmHeight, 96);
    int darker = 0;
    const BYTE* pixels = static_cast<const BYTE*>(bm.bmBits);
    for (int i = 0; got && i < bm.bmWidth * bm.bmHeight; ++i) darker += pixels[4 * i] < 240;
    EXPECT_EQ(darker, 0);
    DeleteObject(result.bitmap);
}

// A picture with detail everywhere: a blend that differs from pixel to
// pixel shows any row or column taken from the wrong place.
Bytes textured_jpeg(int width, int height, J_COLOR_SPACE space, bool progressive = false) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.color_space = space;
    picture.progressive = progressive;
    picture.pixel = [space](int x, int y, std::uint8_t* samples) {
        const std::uint8_t values[4] = {std::uint8_t(x * 7 + y), std::uint8_t(x ^ (y * 3)), std::uint8_t(x * y >> 3),
                                        std::uint8_t(y * 5)};
        std::memcpy(samples, values, std::size_t(jpeg_components(space)));
    };
    return encode_jpeg(picture);
}

// A 32- or 24-bit bitmap's pixels as 32-bit words, the fourth byte 0 for 24.
std::vector<std::uint32_t> pixels_of(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || !bm.bmBits) return {};
    if (bm.bmBitsPixel != 32 && bm.bmBitsPixel != 24) return {};
    std::vector<std::uint32_t> pixels;
    const std::size_t bytes_a_pixel = bm.bmBitsPixel / 8;
    for (LONG y = 0; y < bm.bmHeight; ++y) {
        const BYTE* row = static_cast<const BYTE*>(bm.bmBits) + std::size_t(y) * std::size_t(bm.bmWidthBytes);
        for (LONG x = 0; x < bm.bmWidth; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + std::size_t(x) * bytes_a_pixel, bytes_a_pixel);
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

int pixel_bits_of(HBITMAP bitmap) {
    BITMAP bm{};
    return bitmap && GetObject(bitmap, sizeof bm, &bm) ? bm.bmBitsPixel : 0;
}

// The fitted view decodes a JPEG at M/8, the smallest not below the fit,
// and scales it as it decodes: bit for bit what the resampler makes from
// that reduced decode, fitted from the picture's own size, kept at 24 bits
// (the full size at 32).
TEST(MakeFittedPicture, ScaledAsDecodedIsTheResamplersPictureOfTheReducedDecode) {
    struct Case {
        const char* name;
        Bytes bytes;
        int box;
        int part_width, part_height;  // the decoded part: M/8 of the picture
        int fitted_width, fitted_height;
    };
    const Case cases[] = {
        {"3 eighths", textured_jpeg(1600, 1200, JCS_RGB), 500, 600, 450, 500, 375},
        {"just above 1/2", textured_jpeg(1600, 1200, JCS_RGB), 801, 1000, 750, 801, 600},
        {"exactly 1/4", textured_jpeg(1600, 1200, JCS_RGB), 400, 400, 300, 400, 300},
        {"exactly 3/4, nothing left to scale", textured_jpeg(1600, 1200, JCS_RGB), 1200, 1200, 900, 1200, 900},
        {"tall, odd sides", textured_jpeg(479, 641, JCS_RGB), 300, 239, 320, 224, 300},
        {"gray", textured_jpeg(1603, 1201, JCS_GRAYSCALE), 700, 801, 600, 700, 524},
        {"CMYK", textured_jpeg(1000, 700, JCS_CMYK), 333, 375, 262, 333, 233},
        {"progressive", textured_jpeg(1000, 700, JCS_RGB, true), 260, 375, 262, 260, 182},
        {"not reduced", textured_jpeg(640, 480, JCS_RGB), 600, 640, 480, 600, 450},
        {"full size", textured_jpeg(333, 222, JCS_RGB), 0, 333, 222, 333, 222},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("picture.jpg");
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        ThumbnailResult result{};
        PictureScratch scratch{};
        ASSERT_EQ(make_fitted_picture(picture_path(path).c_str(), c.box, c.box, &result, nullptr, &scratch), 1);
        BitmapSize size = size_of(result.bitmap);
        EXPECT_EQ(size.width, c.fitted_width);
        EXPECT_EQ(size.height, c.fitted_height);
        EXPECT_EQ(pixel_bits_of(result.bitmap), c.box ? 24 : 32);
        // No block of the reduced picture was held for it.
        EXPECT_EQ(scratch.block.capacity, 0u);

        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        ScratchPicture reduced{};
        ASSERT_EQ(read_jpeg_fitted_to_scratch(file, c.box, c.box, &scratch, &reduced), 1);
        std::fclose(file);
        EXPECT_EQ(reduced.width, result.width);
        EXPECT_EQ(reduced.height, result.height);
        const BITMAPINFOHEADER* header = packed_dib_header(reduced.block);
        EXPECT_EQ(header->biWidth, c.part_width);
        EXPECT_EQ(header->biHeight, c.part_height);
        HBITMAP expected = scale_dib_block(reduced.block, reduced.block_bytes, header->biWidth, header->biHeight,
                                           c.fitted_width, c.fitted_height, &scratch);
        const std::vector<std::uint32_t> made = pixels_of(result.bitmap);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == pixels_of(expected));
        if (expected) DeleteObject(expected);
        if (result.bitmap) DeleteObject(result.bitmap);
        picture_scratch_free(&scratch);
    }
}

// A picture no reader scales as it decodes is fitted as a thumbnail is,
// then kept at 24 bits with the same pixels; at its full size it stays at 32.
TEST(MakeFittedPicture, OtherFormatsKeepTheThumbnailsPixelsAt24Bits) {
    TempDir dir;
    PngPicture picture;
    picture.width = 301;
    picture.height = 203;
    for (png_uint_32 y = 0; y < picture.height; ++y) {
        Bytes row;
        for (png_uint_32 x = 0; x < picture.width; ++x)
            row.insert(row.end(), {BYTE(x * 7 + y), BYTE(x ^ (y * 3)), BYTE(x * y >> 3)});
        picture.rows.push_back(row);
    }
    const std::string path = dir.file("picture.png");
    ASSERT_TRUE(write_file_bytes(path, encode_png(picture)));
    for (int box : {150, 0}) {
        SCOPED_TRACE(box);
        ThumbnailResult fitted{}, thumbnail{};
        ASSERT_EQ(make_fitted_picture(picture_path(path).c_str(), box, box, &fitted), 1);
        ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), box, box, &thumbnail), 1);
        EXPECT_EQ(pixel_bits_of(fitted.bitmap), box ? 24 : 32);
        EXPECT_EQ(size_of(fitted.bitmap).width, box ? 150 : 301);
        const std::vector<std::uint32_t> made = pixels_of(fitted.bitmap);
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == pixels_of(thumbnail.bitmap));
        if (fitted.bitmap) DeleteObject(fitted.bitmap);
        if (thumbnail.bitmap) DeleteObject(thumbnail.bitmap);
    }
}

// The fitted view's memory is its bitmap and the decoder's rows: the
// reduced picture (here 3/8 of 2000 x 1500, 1.6 MB) is never held whole.
TEST(MakeFittedPicture, HoldsLittleBesideTheFittedBitmap) {
    if (!allocation_meter_available()) GTEST_SKIP() << "this build cannot count the heap";
    TempDir dir;
    const std::string path = dir.file("photo.jpg");
    ASSERT_TRUE(write_file_bytes(path, textured_jpeg(2000, 1500, JCS_RGB)));
    PictureScratch scratch{};
    ThumbnailResult result{};
    allocation_meter_start();
    ASSERT_EQ(make_fitted_picture(picture_path(path).c_str(), 636, 636, &result, nullptr, &scratch), 1);
    const std::uint64_t peak = allocation_meter_peak_bytes();
    const std::uint64_t bitmap = std::uint64_t(dib24_row_bytes(636)) * 477;
    EXPECT_EQ(size_of(result.bitmap).height, 477);
    EXPECT_LT(peak, bitmap + (std::uint64_t(512) << 10)) << "peak " << peak << ", bitmap " << bitmap;
    if (result.bitmap) DeleteObject(result.bitmap);
    picture_scratch_free(&scratch);
}

TEST(MakeFittedPicture, DamagedOrStoppedJpegGivesNothing) {
    TempDir dir;
    Bytes cut = textured_jpeg(800, 600, JCS_RGB);
    cut.resize(cut.size() / 2);  // libjpeg reads past the missing half: gray rows, still a picture
    Bytes header_only = textured_jpeg(800, 600, JCS_RGB);
    header_only.resize(30);
    const std::string cut_path = dir.file("cut.jpg"), header_path = dir.file("header.jpg");
    ASSERT_TRUE(write_file_bytes(cut_path, cut));
    ASSERT_TRUE(write_file_bytes(header_path, header_only));
    ThumbnailResult result{};
    ASSERT_EQ(make_fitted_picture(picture_path(cut_path).c_str(), 300, 300, &result), 1);
    EXPECT_EQ(size_of(result.bitmap).width, 300);
    if (result.bitmap) DeleteObject(result.bitmap);
    ThumbnailRefusal why = ThumbnailRefusal::NotAPicture;
    EXPECT_EQ(make_fitted_picture(picture_path(header_path).c_str(), 300, 300, &result, nullptr, nullptr, 1, &why), 0);
    EXPECT_EQ(why, ThumbnailRefusal::Unreadable);
    std::atomic<int> stop{1};
    PictureScratch stopped{};
    stopped.stop = &stop;
    EXPECT_EQ(make_fitted_picture(picture_path(cut_path).c_str(), 300, 300, &result, nullptr, &stopped, 1, &why), 0);
    EXPECT_EQ(why, ThumbnailRefusal::Stopped);
    picture_scratch_free(&stopped);
}

TEST(MakeThumbnail, NothingReadableLeavesTheResultAlone) {
    TempDir dir;
    std::string text = dir.file("notes.jpg");
    ASSERT_TRUE(write_file_bytes(text, {'n', 'o', 't', 'e', 's', '\n'}));
    std::string cut = dir.file("cut.jpg");  // cut inside its header
    Bytes cut_bytes = flat_jpeg(32, 32, 1, 2, 3);
    cut_bytes.resize(20);
    ASSERT_TRUE(write_file_bytes(cut, cut_bytes));
    std::string missing = dir.file("missing.png");
    for (const std::string& path : {text, cut, missing}) {
        SCOPED_TRACE(path);
        ThumbnailResult result{7, 8, nullptr};
        EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 128, 128, &result), 0);
        EXPECT_EQ(result.width, 7);
        EXPECT_EQ(result.height, 8);
        EXPECT_EQ(result.bitmap, nullptr);
    }
}

// A FIFO or a device would block the reader or never end: only regular
// files are opened, at once and without waiting for a writer.
TEST(OpenPictureFile, OnlyRegularFiles) {
    TempDir dir;
    const std::string picture = dir.file("a.bmp");
    ASSERT_TRUE(write_file_bytes(picture, bmp_24(4, 4, 1, 2, 3)));
    const std::string folder = dir.file("folder.bmp");
#ifdef _WIN32
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string refused[] = {folder, "NUL", "CONIN$"};
#else
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    const std::string fifo = dir.file("fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const std::string refused[] = {folder, fifo, "/dev/zero", "/dev/null"};
#endif
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(open_picture_file(picture_path(path).c_str()), nullptr);
        ThumbnailResult result{};
        EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 32, 32, &result), 0);
    }
    std::FILE* file = open_picture_file(picture_path(picture).c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'B');
    std::fclose(file);
}

TEST(ReadPictureFile, ReductionFactorComesFromTheJpegReaderOnly) {
    TempDir dir;
    struct Case {
        const char* name;
        Bytes bytes;
        int factor;
        bool read;
    } cases[] = {
        {"a.jpg", flat_jpeg(1600, 1200, 5, 5, 5), 8, true},
        {"b.png", flat_png(1600, 1200, 5, 5, 5), 1, true},
        {"c.bmp", bmp_24(1600, 1200, 5, 5, 5), 1, true},
        {"d.jpg", flat_jpeg(1600, 1200, 5, 5, 5, JCS_CMYK), 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        int factor = 0;
        PackedDib block = read_picture_file(picture_path(path).c_str(), 128, 128, &factor);
        EXPECT_EQ(block != nullptr, c.read);
        EXPECT_EQ(factor, c.factor);
        if (block) {
            EXPECT_EQ(packed_dib_header(block)->biWidth, 1600);
            GlobalFree(block);
        }
    }
}

}  // namespace
