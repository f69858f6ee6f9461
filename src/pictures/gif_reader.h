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
// and one whose screen is out of proportion to the first frame's data (see
// picture_budget.h).
PackedDib read_gif(std::FILE* file);

struct PictureScratch;
struct ScratchPicture;

// For the picture loader: the same into the scratch, but for a frame that
// is a small part of a vast screen: that goes into the screen fitted into
// the box (frame_placement.h), the screen's own size beside it. A box with a
// side of 0 wants the whole screen. 0 when refused, or when the scratch's
// stop was seen (checked between rows).
int read_gif_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                        ScratchPicture* picture);
