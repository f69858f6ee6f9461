// The system's decoders as the last reader, under Wine: an icon (its
// largest image) and a TIFF through the Windows Imaging Component, scaled by
// Korvane's own scaler; known formats a reader refuses never reach them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "pictures/picture_loader.h"
#include "support/test_support.h"
#include "support/tiff_file.h"

namespace {

void put(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// Blue, green, red, alpha of pixel x, y (0 = top) of an icon image of side n.
std::uint32_t icon_pixel(int n, int x, int y) {
    return std::uint32_t(x * 255 / n) | std::uint32_t(y * 255 / n) << 8 | std::uint32_t(n) << 16 |
           std::uint32_t((x + y) * 255 / (2 * n)) << 24;
}

// An icon file of 32-bit images of the given sides, in that order.
Bytes icon_file(const std::vector<int>& sides) {
    Bytes bytes;
    put(bytes, 0, 2), put(bytes, 1, 2), put(bytes, std::uint32_t(sides.size()), 2);
    std::vector<Bytes> images;
    for (int n : sides) {
        Bytes image;
        put(image, 40, 4), put(image, std::uint32_t(n), 4), put(image, std::uint32_t(2 * n), 4);  // pixels and mask
        put(image, 1, 2), put(image, 32, 2);
        for (int i = 0; i < 6; ++i) put(image, 0, 4);
        for (int y = n - 1; y >= 0; --y) {
            for (int x = 0; x < n; ++x) put(image, icon_pixel(n, x, y), 4);
        }
        image.resize(image.size() + std::size_t((n + 31) / 32 * 4) * n, 0);  // the mask shows every pixel
        images.push_back(image);
    }
    std::uint32_t offset = 6 + 16 * std::uint32_t(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i) {
        bytes.push_back(std::uint8_t(sides[i])), bytes.push_back(std::uint8_t(sides[i]));
        put(bytes, 0, 2), put(bytes, 1, 2), put(bytes, 32, 2);
        put(bytes, std::uint32_t(images[i].size()), 4), put(bytes, offset, 4);
        offset += std::uint32_t(images[i].size());
    }
    for (const Bytes& image : images) bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

// Blue, green, red of pixel x, y (0 = top) of a bottom-up 32-bit bitmap.
RGBQUAD pixel_of(HBITMAP bitmap, int x, int y) {
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    const BYTE* p = static_cast<const BYTE*>(bm.bmBits) + (std::size_t(bm.bmHeight - 1 - y) * bm.bmWidth + x) * 4;
    return RGBQUAD{p[0], p[1], p[2], 0};
}

BYTE over_black(std::uint32_t color, std::uint32_t alpha) { return BYTE((color * alpha + 127) / 255); }

TEST(SystemDecoder, ReadsTheLargestImageOfAnIconWithAlphaOverBlack) {
    TempDir dir;
    const std::string path = dir.file("picture.ico");
    ASSERT_TRUE(write_file_bytes(path, icon_file({16, 48, 32})));
    ThumbnailResult result{};
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 0, 0, &result), 1);
    EXPECT_EQ(result.width, 48);
    EXPECT_EQ(result.height, 48);
    int differing = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const std::uint32_t v = icon_pixel(48, x, y);
            const RGBQUAD got = pixel_of(result.bitmap, x, y);
            differing += got.rgbBlue != over_black(v & 255, v >> 24) || got.rgbGreen != over_black(v >> 8 & 255, v >> 24) ||
                         got.rgbRed != over_black(v >> 16 & 255, v >> 24);
        }
    }
    EXPECT_EQ(differing, 0);
    DeleteObject(result.bitmap);
    // Scaled like any picture.
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 24, 24, &result), 1);
    BITMAP bm{};
    ASSERT_TRUE(GetObject(result.bitmap, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 24);
    DeleteObject(result.bitmap);
}

TEST(SystemDecoder, ReadsATiff) {
    TempDir dir;
    const std::string path = dir.file("picture.tif");
    ASSERT_TRUE(write_file_bytes(path, tiff_file(20, 10)));
    ThumbnailResult result{};
    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 0, 0, &result), 1);
    EXPECT_EQ(result.width, 20);
    EXPECT_EQ(result.height, 10);
    const RGBQUAD corner = pixel_of(result.bitmap, 19, 9);
    EXPECT_EQ(corner.rgbRed, 19 * 9);
    EXPECT_EQ(corner.rgbGreen, 9 * 20);
    EXPECT_EQ(corner.rgbBlue, 77);
    DeleteObject(result.bitmap);
}

// A picture of a format Korvane knows, refused by its reader (here a PNG
// whose header claims more than the file holds), is not handed on, though
// the system could decode the part it holds.
TEST(SystemDecoder, KnownFormatsTheReadersRefuseStayRefused) {
    TempDir dir;
    const std::string path = dir.file("cut.png");
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_TRUE(write_file_bytes(path, png));
    ThumbnailResult result{7, 8, nullptr};
    EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 0, 0, &result), 0);
    const std::string text = dir.file("notes.txt");
    ASSERT_TRUE(write_file_bytes(text, {'h', 'i', '\n'}));
    EXPECT_EQ(make_thumbnail(picture_path(text).c_str(), 0, 0, &result), 0);
    EXPECT_EQ(result.width, 7);
}

}  // namespace
