#include "pictures/orientation_turn.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "pictures/dib_decoder.h"
#include "pictures/exif_orientation.h"
#include "pictures/picture_scratch.h"

UprightPoint upright_point(int orientation, int x, int y, int width, int height) {
    switch (orientation) {
    case 2: return {width - 1 - x, y};               // mirrored left to right
    case 3: return {width - 1 - x, height - 1 - y};  // turned half round
    case 4: return {x, height - 1 - y};              // mirrored top to bottom
    case 5: return {y, x};                           // mirrored along the main diagonal
    case 6: return {height - 1 - y, x};              // stored a quarter turn anticlockwise
    case 7: return {height - 1 - y, width - 1 - x};  // mirrored along the other diagonal
    case 8: return {y, width - 1 - x};               // stored a quarter turn clockwise
    default: return {x, y};
    }
}

int turn_picture_upright(ScratchPicture* picture, int orientation, PictureScratch* scratch) {
    if (orientation < 2 || orientation > 8) return 1;
    std::unique_ptr<DibDecoder> decoder(new (std::nothrow) DibDecoder);
    if (!decoder || !dib_decoder_open(picture->block, picture->block_bytes, decoder.get()) || dib_decoder_is_rle(*decoder)) return 0;
    const int width = decoder->width, height = decoder->height;
    const int swaps = orientation_swaps_sides(orientation);
    const int upright_width = swaps ? height : width, upright_height = swaps ? width : height;
    const std::uint64_t pixel_bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (pixel_bytes > packed_dib_max_bytes) return 0;
    const std::size_t block_bytes = std::size_t(40 + pixel_bytes);
    auto* block = static_cast<BYTE*>(scratch_take(&scratch->turned, block_bytes));
    std::unique_ptr<RGBQUAD[]> row(new (std::nothrow) RGBQUAD[std::size_t(width)]);
    if (!block || !row) return 0;

    // Along a stored row the upright position moves by a fixed step in the
    // bottom-up target: found from the row's first two pixels.
    auto* target = reinterpret_cast<RGBQUAD*>(block + 40);
    auto offset_of = [&](UprightPoint p) {
        return std::ptrdiff_t(upright_height - 1 - p.y) * upright_width + p.x;
    };
    for (int y = 0; y < height; ++y) {
        dib_decode_row(*decoder, y, width, row.get());
        const std::ptrdiff_t start = offset_of(upright_point(orientation, 0, y, width, height));
        const std::ptrdiff_t step = offset_of(upright_point(orientation, 1, y, width, height)) - start;
        std::ptrdiff_t at = start;
        for (int x = 0; x < width; ++x, at += step) target[at] = row[std::size_t(x)];
    }

    packed_dib_write_32_bit_header(block, upright_width, upright_height, pixel_bytes);
    picture->block = block;
    picture->block_bytes = block_bytes;
    if (swaps) {
        const LONG stored_width = picture->width;
        picture->width = picture->height;
        picture->height = stored_width;
    }
    return 1;
}
