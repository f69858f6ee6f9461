// PackedDib: a device-independent bitmap in one zero-filled GlobalAlloc block:
// a 40-byte BITMAPINFOHEADER, biClrUsed colour table entries, then the
// bottom-up pixel rows. Every picture reader returns one; its receiver frees
// it with GlobalFree.
#pragma once

#include "host/win32_api.h"

using PackedDib = HGLOBAL;

// Fills in the header fields DIB writers often leave 0 (biSize, biClrUsed,
// biSizeImage), in place.
void packed_dib_fix_header(BITMAPINFOHEADER* header);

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
