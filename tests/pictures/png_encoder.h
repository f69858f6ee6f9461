// Makes PNG files for the tests with libpng's writing side.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "support/test_support.h"

#include <png.h>

// Each field goes straight to libpng, so rows must already be packed at bit_depth for color_type.
// png_write_image reads height row pointers, so rows should hold at least height entries.
struct PngPicture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int color_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    double gamma = 0;  // 0: no gamma chunk
    std::vector<png_color> palette;
    std::vector<Bytes> rows;  // the PNG's own row bytes, top row first
};

// libpng calls this write callback with each piece of output. The io pointer is the Bytes that
// encode_png registered with png_set_write_fn.
inline void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline Bytes encode_png(const PngPicture& picture) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here. The partial output is then dropped and an empty
    // Bytes is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append_png_bytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bit_depth, picture.color_type,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Written only when entries are given; palette pictures need a PLTE chunk.
    if (!picture.palette.empty()) {
        png_set_PLTE(png, info, picture.palette.data(), int(picture.palette.size()));
    }
    if (picture.gamma != 0) png_set_gAMA(png, info, picture.gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // png_write_image takes non-const row pointers, hence the cast.
    for (const Bytes& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// PNG chunks are big-endian; the helpers below patch them in tests.
inline void put_be32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    // Most significant byte first: 0x01020304 becomes 01 02 03 04 at offset.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = std::uint8_t(value >> (24 - 8 * i));
}
