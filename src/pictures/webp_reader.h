// WebP reader: lossy, lossless and alpha pictures with libwebp, scaled in
// the decoder to the box's fitted size; the first frame of an animation.
#pragma once

#include <cstdio>

#include "pictures/packed_dib.h"

// Reads the whole WebP file at the stream's current position (opened "rb");
// the stream stays open. A still picture is decoded at its own size; an
// animation's first frame on its canvas. The block is a bottom-up 32-bit
// DIB, a picture with alpha laid over black as a PNG's is. A file cut short
// keeps the rows it holds, the rest black, but one without a row is refused;
// so is a picture out of proportion to its file (see picture_budget.h).
PackedDib read_webp(std::FILE* file);

struct PictureScratch;
struct ScratchPicture;

// For the picture loader: the same into the scratch's block, a still
// picture scaled by libwebp itself to the size it fits into the box with
// (fit_into_box; a box with a side of 0 keeps the size). The picture's own
// size goes beside it. 0 when refused.
int read_webp_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                         ScratchPicture* picture);
