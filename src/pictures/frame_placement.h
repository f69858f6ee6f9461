// A first frame that is a small part of a vast canvas (a GIF's logical
// screen, an animated WebP's canvas), shown without making the canvas: the
// thumbnail of a canvas is the canvas fitted into the box with the frame
// scaled to its place, the rest black like any transparency.
#pragma once

#include <cstddef>
#include <cstdint>

struct PictureScratch;
struct ScratchPicture;

// 1 when the frame goes straight into the fitted picture: a box is given
// and the canvas is both large (picture_budget.h) and far larger than the
// frame. Otherwise the canvas is made whole, as for every ordinary picture.
int frame_is_placed(std::uint64_t canvas_width, std::uint64_t canvas_height, std::uint64_t frame_width,
                    std::uint64_t frame_height, int box_width, int box_height);

// Where a frame goes on a canvas, in pixels from its top-left corner.
struct FramePlace {
    int left;
    int top;
    int canvas_width;
    int canvas_height;
};

// The frame's 32-bit block (laid over black already) scaled to its place in
// the canvas fitted into the box, as the picture: a block in the scratch
// (not its block buffer, which may hold the frame) of the fitted size, and
// the canvas's own size beside it. 0 when memory runs out or the scratch's
// stop was seen.
int place_frame_in_fitted_canvas(const void* frame_block, std::size_t frame_block_bytes, int frame_width,
                                 int frame_height, const FramePlace& place, int box_width, int box_height,
                                 PictureScratch* scratch, ScratchPicture* picture);
