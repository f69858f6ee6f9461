// What the fuzz targets ask of a whole picture a reader gave them.
#pragma once

#include <cstdint>

#include "pictures/packed_dib.h"

// A 32-bit block whose header agrees with its pixels; freed once checked.
inline void check_whole_32_bit_picture(PackedDib block) {
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    if (header->biBitCount != 32 || std::uint64_t(header->biWidth) * 4 * header->biHeight != header->biSizeImage) {
        __builtin_trap();
    }
    GlobalFree(block);
}
