// GIF reader: the first frame of a GIF file (still or animated) on its
// logical screen, decoded with giflib into a 32-bit PackedDib.
#pragma once

#include <cstdio>

#include "pictures/packed_dib.h"

// Reads the GIF file at the stream's current position (opened "rb"); the
// stream stays open. The block is the logical screen (grown to hold the
// first frame where the frame reaches past it) as a bottom-up 32-bit DIB:
// the first frame's pixels through its local palette, or the global one,
// its transparent pixels and the rest of the screen black, as a PNG's
// transparency is laid over black. Interlaced frames are put in order. A
// file cut short keeps the rows it holds, the rest black, but a frame
// without any row is refused; so are a file without a frame or a palette
// and one whose screen is out of proportion to the file (see
// picture_budget.h).
PackedDib read_gif(std::FILE* file);

struct PictureScratch;
struct ScratchPicture;

// For the picture loader: the same into the scratch's block. 0 when refused.
int read_gif_to_scratch(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture);
