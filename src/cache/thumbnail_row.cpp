/*
 * Turns a thumbnail's 32-bit pixels into a cache row's packed bytes and back. Packing replaces
 * each byte by its difference from the same channel a pixel before, then deflates the result.
 * Unpacking checks the row's sizes against the box, inflates into a new DIB section and adds the
 * differences back, so the pixels return unchanged.
 */
#include "cache/thumbnail_row.h"

#include <zlib.h>

#include <cstdint>

#include "pictures/packed_dib.h"
#include "pictures/resampler.h"

const void* thumbnail_pixels_of(HBITMAP bitmap, int* width, int* height) {
    *width = *height = 0;
    DIBSECTION section{};
    if (!bitmap || GetObject(bitmap, sizeof section, &section) != int(sizeof section)) return nullptr;
    const BITMAP& bits = section.dsBm;
    // Only a bottom-up (positive height) 32-bit section with pixels is read: the packed form holds
    // four bytes a pixel and no row filler.
    if (!bits.bmBits || bits.bmBitsPixel != 32 || bits.bmWidth <= 0 || bits.bmHeight <= 0) return nullptr;
    *width = bits.bmWidth;
    *height = bits.bmHeight;
    return bits.bmBits;
}

namespace {

// Each byte as the difference from the same channel of the pixel before:
// photographs turn into small numbers, which pack to about half.
void subtract_left(const unsigned char* pixels, unsigned char* out, std::size_t bytes) {
    // The first pixel has nothing before it and is kept as it is; the difference wraps modulo 256,
    // so a channel of 10 after 250 is stored as 16, and add_left turns 250 + 16 back into 10.
    for (std::size_t i = 0; i < bytes && i < 4; ++i) out[i] = pixels[i];
    for (std::size_t i = 4; i < bytes; ++i) out[i] = (unsigned char)(pixels[i] - pixels[i - 4]);
}

void add_left(unsigned char* pixels, std::size_t bytes) {
    for (std::size_t i = 4; i < bytes; ++i) pixels[i] = (unsigned char)(pixels[i] + pixels[i - 4]);
}

}  // namespace

std::vector<unsigned char> thumbnail_pixels_pack(const void* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return {};
    // Worked out in 64 bits so that width x height x 4 cannot overflow before it meets the limit.
    const std::uint64_t raw = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (raw > packed_dib_max_bytes) return {};
    std::vector<unsigned char> filtered, packed;
    // compressBound is the most zlib can need for raw bytes; compress2 sets packed_bytes to what
    // it used, and the vector is cut to that.
    uLongf packed_bytes = compressBound(uLong(raw));
    try {
        filtered.resize(std::size_t(raw));
        packed.resize(packed_bytes);
    } catch (...) {
        return {};
    }
    subtract_left(static_cast<const unsigned char*>(pixels), filtered.data(), filtered.size());
    if (compress2(packed.data(), &packed_bytes, filtered.data(), uLong(raw), Z_DEFAULT_COMPRESSION) != Z_OK) return {};
    packed.resize(packed_bytes);
    return packed;
}

int thumbnail_fits_box(int picture_width, int picture_height, int width, int height, int box_width, int box_height) {
    if (picture_width <= 0 || picture_height <= 0 || width <= 0 || height <= 0) return 0;
    if (box_width <= 0 || box_height <= 0) return 0;
    const ThumbnailSize fitted = fit_into_box(picture_width, picture_height, box_width, box_height);
    // One side must match the fitted size exactly and the other may be off by two pixels at most:
    // a fit of 160 x 120 accepts 160 x 118 up to 160 x 122.
    auto close_to = [](std::int64_t side, std::int64_t fitted_side) {
        return side >= fitted_side - 2 && side <= fitted_side + 2;
    };
    return (width == fitted.width && close_to(height, fitted.height)) ||
           (height == fitted.height && close_to(width, fitted.width));
}

int thumbnail_row_unpack(const ThumbnailRow& row, int box_width, int box_height, ThumbnailResult* result) {
    if (!thumbnail_fits_box(row.picture_width, row.picture_height, row.width, row.height, box_width, box_height))
        return 0;
    // zlib takes sizes as uLong, 32 bits on Windows, so larger counts are refused before the casts
    // below.
    if (!row.packed_pixels || row.packed_bytes == 0 || row.packed_bytes > 0xFFFFFFFFu) return 0;
    const std::uint64_t raw = std::uint64_t(row.width) * std::uint64_t(row.height) * 4;
    if (raw > packed_dib_max_bytes || raw > 0xFFFFFFFFu) return 0;
    void* pixels = nullptr;
    HBITMAP bitmap = make_dib32(row.width, row.height, &pixels);
    if (!bitmap) return 0;
    uLongf unpacked = uLongf(raw);
    uLong consumed = uLong(row.packed_bytes);
    // Exactly one stream, exactly the bitmap's size: anything else is not
    // this thumbnail.
    if (uncompress2(static_cast<Bytef*>(pixels), &unpacked, row.packed_pixels, &consumed) != Z_OK ||
        unpacked != raw || consumed != row.packed_bytes) {
        DeleteObject(bitmap);
        return 0;
    }
    add_left(static_cast<unsigned char*>(pixels), std::size_t(raw));
    result->width = row.picture_width;
    result->height = row.picture_height;
    result->bitmap = bitmap;
    return 1;
}
