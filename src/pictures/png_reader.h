// PNG reader: decodes a PNG file into a PackedDib: palette pictures as palette
// DIBs, every other picture as 24-bit rows, alpha laid over black.
#pragma once

#include <cstdio>

#include "pictures/packed_dib.h"

// Reads the PNG file at the stream's current position (opened "rb"); the
// stream stays open. Null when the file is not a PNG file, its block would be
// out of proportion to the file (see picture_budget.h), or libpng fails
// before the last row; an error after it leaves the picture as it is.
PackedDib read_png(std::FILE* file);

struct PictureScratch;
struct ScratchPicture;

// For the picture loader: the same into the scratch's block. 0 when refused.
int read_png_to_scratch(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture);
