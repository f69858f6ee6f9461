// The reader for BMP files (Windows and OS/2 bitmaps).
#pragma once

#include <cstdio>

#include "pictures/packed_dib.h"

// Reads a BMP file from a stream opened "rb" and positioned at its first
// byte. Returns a new PackedDib, or null when the file is not a BMP file Korvane
// can show, is too large, or memory runs out. The stream stays open,
// wherever the reading left it.
//
// The block is always bottom-up with a 40-byte header: top-down files are
// turned over, OS/2 and newer headers are stored as 40-byte ones, and a file
// that ends early still reads (the missing rows are black) while it holds an
// eighth of its pixel bytes (see picture_budget.h).
PackedDib read_bmp(FILE* file);

struct PictureScratch;
struct ScratchPicture;

// For the picture loader: the same into the scratch's block. 0 when refused.
int read_bmp_to_scratch(FILE* file, PictureScratch* scratch, ScratchPicture* picture);
