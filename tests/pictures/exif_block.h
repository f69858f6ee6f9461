// Exif blocks for the tests: a TIFF structure holding the orientation tag,
// and the places each format keeps one.
#pragma once

#include <cstdint>

#include <zlib.h>

#include "support/test_support.h"

// A TIFF header and a first directory of `entries` entries, the orientation
// tag among them (of type SHORT, one value) unless tag is changed.
struct ExifLayout {
    bool big_endian = false;
    std::uint16_t orientation = 1;
    std::uint16_t tag = 0x0112;
    std::uint16_t type = 3;
    std::uint32_t count = 1;
    std::uint32_t directory = 8;  // where the directory starts
};

inline Bytes tiff_with_orientation(const ExifLayout& layout) {
    Bytes tiff;
    auto u16 = [&](std::uint32_t v) {
        if (layout.big_endian) tiff.insert(tiff.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else tiff.insert(tiff.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    auto u32 = [&](std::uint32_t v) {
        if (layout.big_endian) u16(v >> 16), u16(v & 0xFFFF);
        else u16(v & 0xFFFF), u16(v >> 16);
    };
    tiff.insert(tiff.end(), {std::uint8_t(layout.big_endian ? 'M' : 'I'), std::uint8_t(layout.big_endian ? 'M' : 'I')});
    u16(42);
    u32(layout.directory);
    while (tiff.size() < layout.directory && tiff.size() < 64) tiff.push_back(0);
    u16(2);
    // An entry before the orientation: the software tag, pointing nowhere in particular.
    u16(0x0131), u16(2), u32(4), u32(0);
    u16(layout.tag), u16(layout.type), u32(layout.count), u16(layout.orientation), u16(0);
    u32(0);  // no next directory
    return tiff;
}

// The JPEG with an APP1 Exif segment holding tiff right after its start-of-image marker.
inline Bytes jpeg_with_exif(const Bytes& jpeg, const Bytes& tiff) {
    Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = std::uint8_t(length >> 8);
    segment[3] = std::uint8_t(length);
    Bytes bytes = jpeg;
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    return bytes;
}

// The PNG with an eXIf chunk holding tiff right after its header chunk.
inline Bytes png_with_exif(const Bytes& png, const Bytes& tiff) {
    Bytes chunk = {std::uint8_t(tiff.size() >> 24), std::uint8_t(tiff.size() >> 16), std::uint8_t(tiff.size() >> 8),
                   std::uint8_t(tiff.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    const std::uint32_t crc = std::uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4)));
    chunk.insert(chunk.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
    Bytes bytes = png;
    bytes.insert(bytes.begin() + 8 + 25, chunk.begin(), chunk.end());  // after the signature and header chunk
    return bytes;
}
