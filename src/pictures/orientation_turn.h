// Turning a decoded picture upright by its Exif orientation, before it is
// fitted and scaled, so a thumbnail is that of the upright picture.
#pragma once

#include <cstddef>

#include "host/win32_api.h"

struct PictureScratch;
struct ScratchPicture;

// The position in the upright picture (upright_width x upright_height) of
// the stored pixel at column x, row y (0 = top), for orientations 1 to 8.
struct UprightPoint {
    int x;
    int y;
};
UprightPoint upright_point(int orientation, int x, int y, int width, int height);

// Turns the picture's block (any drawable packed DIB but a run-length one)
// into a bottom-up 32-bit DIB in the scratch's turned buffer and points the
// picture at it; the picture's own width and height change places when the
// orientation swaps them. Orientation 1 leaves the picture as it is. 0 when
// the block cannot be read or memory runs out (the picture is then left as
// it was).
int turn_picture_upright(ScratchPicture* picture, int orientation, PictureScratch* scratch);
