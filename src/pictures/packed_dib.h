// PackedDib: a device-independent bitmap in one zero-filled GlobalAlloc block
// (GPTR, so the handle is the block's address): a 40-byte BITMAPINFOHEADER,
// biClrUsed colour table entries, then the bottom-up pixel rows. Every picture
// reader returns one; its receiver frees it with GlobalFree.
//
// BI_BITFIELDS pictures keep their three masks (red, green, blue, as DWORDs)
// where the colour table would be, with biClrUsed 3, so the pixels still start
// 40 + 4 * biClrUsed bytes into the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/win32_api.h"

using PackedDib = HGLOBAL;

// The largest pixel block Korvane makes, and the largest 32-bit working
// bitmap: a 32-bit process has 2 GiB of address space, already fragmented by
// the program, its DLLs and the other thread's picture.
inline constexpr std::uint64_t packed_dib_max_bytes = std::uint64_t(1) << 30;

// Fills in the header fields DIB writers often leave 0 (biSize, biClrUsed,
// biSizeImage), in place. The image size is computed in 64 bits from the
// magnitudes of width and height (top-down pictures have a negative height)
// and left 0 when it does not fit in 32 bits.
void packed_dib_fix_header(BITMAPINFOHEADER* header);

// Bytes in one pixel row: width * bit_count bits padded to whole DWORDs.
// Exact for every 32-bit width and bit count.
std::uint64_t packed_dib_row_bytes(std::uint32_t width, unsigned bit_count);

// A bit count a DIB may have: 1, 4, 8, 16, 24 or 32.
int packed_dib_bit_count_is_valid(unsigned bit_count);

// Writes the header of a 32-bit DIB without colour table at the start of
// block: width x height (negative: top-down), image_bytes of pixels.
void packed_dib_write_32_bit_header(PackedDib block, LONG width, LONG height, std::uint64_t image_bytes);

// The block's header, colour table and pixel area.
inline BITMAPINFOHEADER* packed_dib_header(PackedDib packed) {
    return static_cast<BITMAPINFOHEADER*>(packed);
}
inline RGBQUAD* packed_dib_colors(PackedDib packed) {
    return reinterpret_cast<RGBQUAD*>(static_cast<BYTE*>(packed) + 40);
}
inline BYTE* packed_dib_pixels(PackedDib packed) {
    return static_cast<BYTE*>(packed) + 40 + 4 * std::size_t(packed_dib_header(packed)->biClrUsed);
}
