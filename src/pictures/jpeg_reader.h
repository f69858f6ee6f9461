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
