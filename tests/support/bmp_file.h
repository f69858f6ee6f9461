// A plain 24-bit BMP file of one colour, for tests that need real pictures
// on disk.
#pragma once

#include <cstdint>

#include "support/test_support.h"

inline Bytes solid_bmp(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
    const std::uint32_t pixels = stride * std::uint32_t(height);
    Bytes out;
    auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
    };
    // "BM" in little-endian order; 54 below is the 14-byte file header plus the 40-byte info
    // header, where the pixels start.
    put('B' | 'M' << 8, 2);
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(std::uint32_t(width), 4);
    // A positive height makes the rows run bottom-up.
    put(std::uint32_t(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixels, 4);
    // 2835 pixels per metre is about 72 dots per inch, horizontally and vertically.
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(blue);
            out.push_back(green);
            out.push_back(red);
        }
        // Pads each row from its width * 3 bytes up to the stride with zeros.
        for (std::uint32_t pad = std::uint32_t(width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}
