// The pixels of a picture block as the reader tests compare them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/dib_decoder.h"

// Red, green, blue of every pixel, top row first.
using Rgb = std::vector<std::uint8_t>;

// Empty when the block is no DIB.
inline Rgb rgb_of_block(const void* block, std::size_t bytes) {
    DibDecoder decoder;
    if (!block || !dib_decoder_open(block, bytes, &decoder)) return {};
    Rgb rgb;
    std::vector<RGBQUAD> row(std::size_t(decoder.width));
    for (int y = 0; y < decoder.height; ++y) {
        dib_decode_row(decoder, y, decoder.width, row.data());
        for (const RGBQUAD& p : row) rgb.insert(rgb.end(), {p.rgbRed, p.rgbGreen, p.rgbBlue});
    }
    return rgb;
}
