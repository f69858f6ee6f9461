// Builds BMP files and PackedDibs in memory for the tests, with every header
// field under the test's control (so damaged and crafted files too).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/bmp_reader.h"
#include "pictures/packed_dib.h"
#include "support/test_support.h"

struct BmpFile {
    std::uint32_t header_size = 40;  // 12 writes an OS/2 core header
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bit_count = 24;
    std::uint32_t compression = BI_RGB;
    std::uint32_t size_image = 0;       // stored as is
    std::uint32_t clr_used = 0;         // stored as is
    std::vector<RGBQUAD> palette;       // written (3 bytes an entry in core files)
    std::vector<std::uint32_t> masks;   // after a 40-byte header, or inside a longer one
    std::uint32_t gap = 0;              // filler bytes between table and pixels
    std::int64_t off_bits = -1;         // -1: where the pixels really start
    Bytes pixels;                       // exactly as stored
};

inline void put16(Bytes& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}
inline void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

inline Bytes make_bmp_bytes(const BmpFile& bmp) {
    Bytes info;
    if (bmp.header_size == 12) {
        put32(info, 12);
        put16(info, std::uint32_t(bmp.width));
        put16(info, std::uint32_t(bmp.height));
        put16(info, 1);
        put16(info, bmp.bit_count);
    } else {
        put32(info, bmp.header_size);
        put32(info, std::uint32_t(bmp.width));
        put32(info, std::uint32_t(bmp.height));
        put16(info, 1);
        put16(info, bmp.bit_count);
        put32(info, bmp.compression);
        put32(info, bmp.size_image);
        put32(info, 2835);
        put32(info, 2835);
        put32(info, bmp.clr_used);
        put32(info, 0);
        std::size_t masks_written = 0;
        while (info.size() < bmp.header_size) {
            // Masks in the header of 52 bytes and longer, then zeros.
            if (info.size() >= 40 && masks_written < bmp.masks.size() && info.size() + 4 <= bmp.header_size) {
                put32(info, bmp.masks[masks_written++]);
            } else {
                info.push_back(0);
            }
        }
        if (bmp.header_size == 40 || bmp.header_size == 0) {
            for (std::uint32_t mask : bmp.masks) put32(info, mask);
        }
    }
    for (const RGBQUAD& entry : bmp.palette) {
        info.push_back(entry.rgbBlue);
        info.push_back(entry.rgbGreen);
        info.push_back(entry.rgbRed);
        if (bmp.header_size != 12) info.push_back(entry.rgbReserved);
    }
    for (std::uint32_t i = 0; i < bmp.gap; ++i) info.push_back(0xEE);

    Bytes file;
    const std::uint32_t pixel_offset = 14 + std::uint32_t(info.size());
    file.push_back('B');
    file.push_back('M');
    put32(file, pixel_offset + std::uint32_t(bmp.pixels.size()));
    put32(file, 0);
    put32(file, bmp.off_bits >= 0 ? std::uint32_t(bmp.off_bits) : pixel_offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bmp.pixels.begin(), bmp.pixels.end());
    return file;
}

// Reads bytes through read_bmp from a temporary file, as the loader does.
inline PackedDib read_bmp_bytes(const Bytes& bytes) {
    TempDir dir;
    std::string path = dir.file("picture.bmp");
    if (!write_file_bytes(path, bytes)) return nullptr;
    return read_picture_with(path, read_bmp);
}

inline PackedDib read_built_bmp(const BmpFile& bmp) { return read_bmp_bytes(make_bmp_bytes(bmp)); }

// A PackedDib made directly, as any reader might hand it over.
inline PackedDib make_packed_dib(const BITMAPINFOHEADER& header, const Bytes& table, const Bytes& pixels,
                                 std::size_t block_bytes = 0) {
    if (!block_bytes) block_bytes = 40 + table.size() + pixels.size();
    PackedDib packed = GlobalAlloc(GPTR, block_bytes);
    if (!packed) return nullptr;
    BYTE* block = static_cast<BYTE*>(packed);
    std::memcpy(block, &header, std::min<std::size_t>(40, block_bytes));
    if (block_bytes > 40 && !table.empty()) std::memcpy(block + 40, table.data(), std::min(table.size(), block_bytes - 40));
    if (block_bytes > 40 + table.size() && !pixels.empty()) {
        std::memcpy(block + 40 + table.size(), pixels.data(), std::min(pixels.size(), block_bytes - 40 - table.size()));
    }
    return packed;
}

inline BITMAPINFOHEADER info_header(std::int32_t width, std::int32_t height, std::uint16_t bit_count,
                                    std::uint32_t compression = BI_RGB, std::uint32_t clr_used = 0,
                                    std::uint32_t size_image = 0) {
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bit_count;
    header.biCompression = compression;
    header.biSizeImage = size_image;
    header.biClrUsed = clr_used;
    return header;
}

// Frees a PackedDib at the end of a test.
struct PackedDibOwner {
    PackedDib packed;
    explicit PackedDibOwner(PackedDib block) : packed(block) {}
    ~PackedDibOwner() {
        if (packed) GlobalFree(packed);
    }
    PackedDibOwner(const PackedDibOwner&) = delete;
    PackedDibOwner& operator=(const PackedDibOwner&) = delete;
    const BITMAPINFOHEADER& header() const { return *packed_dib_header(packed); }
};
