// A small picture only the system's decoders read, for tests that need one.
#pragma once

#include <cstdint>

#include "support/test_support.h"

// Writes the lowest size bytes of value, least significant first, as the "II" byte order needs.
inline void put_le(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// An uncompressed baseline TIFF of red, green, blue pixels.
inline Bytes tiff_file(int width, int height) {
    Bytes bytes = {'I', 'I', 42, 0};
    const int entries = 10;
    // The directory starts at 8: a 2-byte count, 12 bytes per entry and a 4-byte next offset give
    // 134; three 16-bit sample sizes take 6 bytes, so the pixels start at 140.
    const std::uint32_t bits_at = 8 + 2 + 12 * entries + 4, data_at = bits_at + 6;
    put_le(bytes, 8, 4);
    put_le(bytes, entries, 2);
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value) {
        put_le(bytes, tag, 2), put_le(bytes, type, 2), put_le(bytes, count, 4), put_le(bytes, value, 4);
    };
    // Entries must be in ascending tag order; type 3 is a 16-bit SHORT and type 4 a 32-bit LONG.
    entry(256, 3, 1, std::uint32_t(width));
    entry(257, 3, 1, std::uint32_t(height));
    // Three SHORTs do not fit the 4-byte value field, so it holds their offset, bits_at.
    entry(258, 3, 3, bits_at);
    entry(259, 3, 1, 1);  // no compression
    entry(262, 3, 1, 2);  // RGB
    entry(273, 4, 1, data_at);
    entry(277, 3, 1, 3);
    // Rows per strip equal to the height: the whole picture is a single strip.
    entry(278, 3, 1, std::uint32_t(height));
    entry(279, 4, 1, std::uint32_t(width * height * 3));
    entry(284, 3, 1, 1);
    // A next offset of 0 means there is only this one directory.
    put_le(bytes, 0, 4);
    put_le(bytes, 8, 2), put_le(bytes, 8, 2), put_le(bytes, 8, 2);
    for (int y = 0; y < height; ++y) {
        // Red is x * 9, green y * 20, blue 77; the uint8_t casts wrap, so x = 29 gives red 5.
        for (int x = 0; x < width; ++x) bytes.insert(bytes.end(), {std::uint8_t(x * 9), std::uint8_t(y * 20), 77});
    }
    return bytes;
}
