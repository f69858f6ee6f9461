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

// Whether a width x height thumbnail can be the one of a picture_width x
// picture_height picture in the box: the size the picture fits into the box
// with, but for a pixel or two on one side (a JPEG decoded reduced is
// fitted from its reduced size, rounded its own way).
int thumbnail_fits_box(int picture_width, int picture_height, int width, int height, int box_width, int box_height);

// The thumbnail of a box_width x box_height box a row describes: its size
// must fit the box (thumbnail_fits_box), and its pixels must unpack to
// exactly that size. 1 and a new bitmap in *result
// (the caller's), or 0 and *result untouched.
int thumbnail_row_unpack(const ThumbnailRow& row, int box_width, int box_height, ThumbnailResult* result);
