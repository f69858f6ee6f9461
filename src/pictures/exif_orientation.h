// Exif orientation: how a camera's picture was stored (tag 0x0112 of the
// first image file directory), 1 to 8, 1 being upright as stored. Every
// offset of the Exif block is checked against the block: a broken or
// hostile block (offsets out of range, a wrong byte-order mark, a tag of
// the wrong type or value) reads as 1. Only the first directory is read,
// so no chain of directories is followed.
#pragma once

#include <cstddef>
#include <cstdio>

#include "pictures/picture_format.h"

// The orientation an Exif block gives: the TIFF structure itself (a PNG's
// eXIf, most WebP EXIF chunks), or after "Exif\0" and a pad byte (a JPEG's
// APP1 segment, some WebP EXIF chunks). 1 when there is none.
int exif_orientation(const unsigned char* exif, std::size_t bytes);

// The orientation the file's Exif block gives: a JPEG's first Exif APP1
// segment before its first scan, a PNG's eXIf chunk before its image data,
// a WebP's EXIF chunk when its VP8X header announces one. 1 for every other
// format, for a file without the block and for one whose layout breaks off.
// The stream is read from its start and left at its start.
int picture_file_orientation(std::FILE* file, PictureFormat format);

// 1 for the orientations that swap width and height (5 to 8).
inline int orientation_swaps_sides(int orientation) { return orientation >= 5 && orientation <= 8; }
