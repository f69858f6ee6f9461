// Scales a PackedDib into a 32-bit bitmap with Korvane's own area-and-blend
// arithmetic: a 1:1 conversion to 32 bits, then x, then y.
#pragma once

#include "pictures/packed_dib.h"

// A 32-bit BI_RGB DIB section stored bottom-up (row 0 is the bottom row).
// Null for a width or height of 0 or when the bitmap cannot be made.
HBITMAP make_dib32(int width, int height, void** pixels);

// The top-left sw x sh part of packed, scaled to tw x th; null when a target
// side is 0 or memory runs out. The PackedDib stays the caller's.
HBITMAP scale_packed_dib(PackedDib packed, int sw, int sh, int tw, int th);
