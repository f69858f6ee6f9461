/*
 * Fills in and writes DIB headers, doing size arithmetic in 64 bits so that a picture too large
 * for 32-bit fields is never given a wrapped size.
 */
#include "pictures/packed_dib.h"

#include <cstring>

namespace {

// Negated in 64 bits, so the most negative LONG gives 2147483648 rather than overflowing.
std::uint64_t magnitude(LONG value) {
    return value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
}

}  // namespace

std::uint64_t packed_dib_row_bytes(std::uint32_t width, unsigned bit_count) {
    // For example, width 3 at 24 bits is 72 bits, and (72 + 31) / 32 = 3 DWORDs, which is 12
    // bytes.
    return (std::uint64_t(width) * bit_count + 31) / 32 * 4;
}

int packed_dib_bit_count_is_valid(unsigned bit_count) {
    switch (bit_count) {
    case 1: case 4: case 8: case 16: case 24: case 32: return 1;
    default: return 0;
    }
}

void packed_dib_fix_header(BITMAPINFOHEADER* header) {
    if (header->biSize == 0) header->biSize = 40;
    if (header->biBitCount >= 16) {
        header->biClrUsed = 0;
    } else if (header->biClrUsed == 0) {
        header->biClrUsed = DWORD(1) << header->biBitCount;
    }
    if (header->biSizeImage == 0) {
        // 32-bit arithmetic overflows for large pictures and a negative height
        // gives a negative size; neither may reach an allocation.
        std::uint64_t row = packed_dib_row_bytes(std::uint32_t(magnitude(header->biWidth)), header->biBitCount);
        std::uint64_t rows = magnitude(header->biHeight);
        // A width of 0 gives row 0, which must not be divided by.
        if (row == 0 || rows <= 0xFFFFFFFFu / row) header->biSizeImage = DWORD(row * rows);
    }
}

void packed_dib_write_32_bit_header(PackedDib block, LONG width, LONG height, std::uint64_t image_bytes) {
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(image_bytes);
    std::memcpy(block, &header, sizeof header);
}
