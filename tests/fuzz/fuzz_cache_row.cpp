// A thumbnail cache row as a damaged or foreign file may hold it: the
// picture's and the thumbnail's sizes, the box and the packed pixels. A row
// is taken only as a thumbnail that fits its box, its pixels exactly.
//   input: picture width, picture height, width, height (4 bytes each,
//   little-endian), box width and height (1 byte each, plus 1), pixels.
#include <cstdint>
#include <cstring>

#include "cache/thumbnail_row.h"

namespace {

int number_at(const std::uint8_t* data) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | data[i];
    return int(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 18) return 0;
    ThumbnailRow row{number_at(data), number_at(data + 4), number_at(data + 8), number_at(data + 12), data + 18,
                     size - 18};
    const int box_width = data[16] + 1, box_height = data[17] + 1;
    ThumbnailResult result{};
    if (!thumbnail_row_unpack(row, box_width, box_height, &result)) {
        if (result.bitmap) __builtin_trap();
        return 0;
    }
    int width = 0, height = 0;
    if (!thumbnail_pixels_of(result.bitmap, &width, &height)) __builtin_trap();
    if (width != row.width || height != row.height || result.width != row.picture_width) __builtin_trap();
    if (!thumbnail_fits_box(row.picture_width, row.picture_height, width, height, box_width, box_height))
        __builtin_trap();
    DeleteObject(result.bitmap);
    return 0;
}
