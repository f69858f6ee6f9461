// JPEG reader: decodes a JPEG file into a 32-bit PackedDib, reduced already
// in the decoder when the picture is wanted for a box much smaller than it.
#pragma once

#include <cstdio>

#include "pictures/packed_dib.h"

// Reads the JPEG file at the stream's current position (opened "rb"); the
// stream stays open. A box with a side of 0 wants the full size. The block
// always has the picture's full size; the picture decoded at 1/reduction
// fills its top-left corner and the rest is 0. *reduction_factor is set on
// every return: the factor used (1, 2, 4 or 8), or 1 on failure (null).
// Gray, colour, CMYK and YCCK pictures all give blue, green, red, 0 pixels.
// A picture whose cost is out of proportion to its file is refused (see
// picture_budget.h).
PackedDib read_jpeg(std::FILE* file, int box_width, int box_height, int* reduction_factor);

struct PictureScratch;
struct ScratchPicture;

// For the picture loader, whose block never leaves it: the same decode into
// the scratch's block, which holds only the part of the decoded picture the
// loader scales (the full size divided by the factor, a last partial column
// or row left out) as a bottom-up 32-bit DIB of that size, so a picture too
// large for a full-size block still gets its thumbnail. The picture's own
// size goes beside it. 0 when the file is refused.
int read_jpeg_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                         ScratchPicture* picture);

// For the picture window's fitted view: the same into the scratch's block
// at the smallest scale of M/8 (M = 1 .. 8) not below the picture fitted
// whole into the box, with that part of the decoded picture only, as above.
int read_jpeg_fitted_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                                ScratchPicture* picture);

// The same decode scaled as it goes, row by row, into a bitmap of the
// picture fitted whole into the box (fit_into_box of its own size), so that
// no block of the decoded picture is held: the pixels are those the
// resampler makes from read_jpeg_fitted_to_scratch's block, at pixel_bits
// 32 or 24 a pixel. The picture's own size goes to *width and *height. Null
// when the file is refused, memory runs out or the scratch's stop is seen.
HBITMAP read_jpeg_fitted(std::FILE* file, int box_width, int box_height, int pixel_bits, PictureScratch* scratch,
                         LONG* width, LONG* height);
