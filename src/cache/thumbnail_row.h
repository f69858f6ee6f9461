// What a cache row holds besides its key: the picture's size and the
// thumbnail's exact pixels, zlib-compressed. Reading a row back trusts
// nothing in it: a row that does not describe the thumbnail of its box
// is no thumbnail.
#pragma once

#include <cstddef>
#include <vector>

#include "pictures/picture_loader.h"

struct ThumbnailRow {
    int picture_width;
    int picture_height;
    int width;  // the thumbnail's
    int height;
    const unsigned char* packed_pixels;  // as thumbnail_pixels_pack makes them
    std::size_t packed_bytes;
};

// The pixels of a 32-bit DIB section (rows without filler, bottom row
// first) and its size; null when the bitmap is none.
const void* thumbnail_pixels_of(HBITMAP bitmap, int* width, int* height);
// width x height 32-bit pixels compressed losslessly (each byte less the
// one a pixel before, then zlib); empty when memory runs out or the size is
// none a thumbnail has.
std::vector<unsigned char> thumbnail_pixels_pack(const void* pixels, int width, int height);

// The thumbnail of a box_width x box_height box a row describes: its size
// must be the one the picture's size fits into the box with, and its
// pixels must unpack to exactly that size. 1 and a new bitmap in *result
// (the caller's), or 0 and *result untouched.
int thumbnail_row_unpack(const ThumbnailRow& row, int box_width, int box_height, ThumbnailResult* result);
