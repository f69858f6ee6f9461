/*
 * Decides when a first frame is drawn straight into its canvas fitted to the box, and draws it
 * there. The frame is scaled to the span its place covers in the fitted canvas, then copied into a
 * zeroed 32-bit bottom-up block taken from the scratch. Callers test frame_is_placed first, then
 * pass the frame's own block.
 */
#include "pictures/frame_placement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pictures/picture_budget.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"
#include "pictures/resampler.h"

namespace {

// The fitted span of [start, start + length) on a side of `side` pixels
// fitted to `fitted`: at least one pixel, within the fitted side.
void fitted_span(int start, int length, int side, int fitted, int* first, int* end) {
    // Rounds both edges to nearest, then forces at least one pixel: with side 10000 and fitted
    // 100, start 4990 and length 20 give first 50 and end 50, which the clamp raises to 51.
    const double scale = double(fitted) / double(side);
    *first = std::clamp(int(double(start) * scale + 0.5), 0, fitted - 1);
    *end = std::clamp(int(double(start + std::int64_t(length)) * scale + 0.5), *first + 1, fitted);
}

}  // namespace

int frame_is_placed(std::uint64_t canvas_width, std::uint64_t canvas_height, std::uint64_t frame_width,
                    std::uint64_t frame_height, int box_width, int box_height) {
    if (box_width <= 0 || box_height <= 0) return 0;
    const std::uint64_t canvas = canvas_width * canvas_height;
    // canvas * 4 is the canvas's byte count, and the frame's area must be at most a
    // placed_canvas_per_frame share of the canvas area.
    return canvas * 4 > placed_canvas_bytes && canvas / placed_canvas_per_frame >= frame_width * frame_height;
}

int place_frame_in_fitted_canvas(const void* frame_block, std::size_t frame_block_bytes, int frame_width,
                                 int frame_height, const FramePlace& place, int box_width, int box_height,
                                 PictureScratch* scratch, ScratchPicture* picture) {
    const ThumbnailSize fitted = fit_into_box(place.canvas_width, place.canvas_height, box_width, box_height);
    if (fitted.width <= 0 || fitted.height <= 0) return 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    fitted_span(place.left, frame_width, place.canvas_width, fitted.width, &left, &right);
    fitted_span(place.top, frame_height, place.canvas_height, fitted.height, &top, &bottom);
    const int placed_width = right - left, placed_height = bottom - top;

    // Both sizes are within the box.
    const std::size_t stride = std::size_t(fitted.width) * 4;
    const std::size_t pixel_bytes = stride * std::size_t(fitted.height);
    // The 40 bytes before the pixels take the header written at the end.
    auto* block = static_cast<BYTE*>(scratch_take(&scratch->converted, 40 + pixel_bytes));
    std::unique_ptr<RGBQUAD, decltype(&std::free)> scaled(
        static_cast<RGBQUAD*>(std::malloc(std::size_t(placed_width) * std::size_t(placed_height) * 4)), &std::free);
    if (!block || !scaled) return 0;
    if (!scale_dib_block_into(frame_block, frame_block_bytes, frame_width, frame_height, placed_width, placed_height,
                              scaled.get(), scratch)) {
        return 0;
    }
    BYTE* pixels = block + 40;
    // Zeroing leaves every canvas pixel outside the frame black.
    std::memset(pixels, 0, pixel_bytes);
    // Bottom-up rows: the frame's bottom row lands on the canvas's row
    // `bottom - 1` from the top.
    for (int row = 0; row < placed_height; ++row) {
        // Memory row 0 is the canvas's bottom, so the frame's bottom row lands at fitted.height -
        // bottom: with fitted height 100 and bottom 51, that is memory row 49.
        BYTE* target = pixels + std::size_t(fitted.height - bottom + row) * stride + std::size_t(left) * 4;
        std::memcpy(target, scaled.get() + std::size_t(row) * std::size_t(placed_width), std::size_t(placed_width) * 4);
    }
    // The header carries the fitted size, while the picture records the canvas's own size.
    packed_dib_write_32_bit_header(block, fitted.width, fitted.height, pixel_bytes);
    *picture = ScratchPicture{block, 40 + pixel_bytes, place.canvas_width, place.canvas_height};
    return 1;
}
