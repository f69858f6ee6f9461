// Reads the pixels of a PackedDib as 32-bit blue, green, red, 0 pixels: the
// 1:1 conversion of the resampler. Every offset is checked against the size
// of the block, so no header, however crafted, makes it read outside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pictures/packed_dib.h"

// One colour of a bit-field pixel: (pixel & mask) >> shift >> drop gives at
// most 8 bits, which widen maps to 8.
struct DibChannel {
    std::uint32_t mask;
    unsigned shift;
    unsigned drop;
    BYTE widen[256];
};

struct DibDecoder {
    const BYTE* pixels;
    std::size_t pixel_bytes;  // of the pixel area, inside the block
    int width;
    int height;  // magnitude; top_down says which way the rows go
    int top_down;
    unsigned bit_count;
    DWORD compression;
    std::uint64_t row_bytes;  // per stored row, padded to whole DWORDs
    // Palette with the fourth byte 0; entries the block does not hold are black.
    RGBQUAD palette[256];
    DibChannel blue, green, red;  // 16- and 32-bit pixels
};

// Fills the decoder from the header of the packed DIB at block, block_bytes
// long (GlobalSize of a PackedDib); 0 when the header describes nothing
// drawable (an unknown bit count or compression, a width or height of 0, a
// header or colour table beyond the block).
int dib_decoder_open(const void* block, std::size_t block_bytes, DibDecoder* decoder);

// The same for a picture whose pixels lie apart from its header: info is
// a packed DIB's start (the 40-byte header and its biClrUsed entries),
// info_bytes long, and pixels its pixel area, pixel_area bytes long,
// wherever that is (a plug-in host's mapping). The decoder keeps the
// pointer and reads no byte outside [pixels, pixels + pixel_area).
int dib_decoder_open_parts(const void* info, std::size_t info_bytes, const BYTE* pixels, std::size_t pixel_area,
                           DibDecoder* decoder);

// 1 for run-length pictures, which decode only as a whole (dib_decode_top_left).
int dib_decoder_is_rle(const DibDecoder& decoder);

// The first count pixels of picture row top_row (0 is the top row), as far as
// the picture and the block hold them; the rest of out is set to 0.
// Not for run-length pictures.
void dib_decode_row(const DibDecoder& decoder, int top_row, int count, RGBQUAD* out);

// The top-left width x height part of the picture into a zero-filled
// bottom-up 32-bit bitmap of that size; what the picture does not cover
// stays 0.
void dib_decode_top_left(const DibDecoder& decoder, RGBQUAD* target, int width, int height);
