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
