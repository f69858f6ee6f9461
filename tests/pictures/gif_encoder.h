// Makes GIF files for the tests with giflib's encoding side.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <gif_lib.h>

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    // When empty, expected_rgb in the reader tests falls back to the picture's global palette.
    std::vector<GifColorType> palette;  // a local palette when not empty (2, 4, ... 256 entries)
    // Only a value other than NO_TRANSPARENT_COLOR makes encode_gif write a graphics control
    // extension before the frame.
    int transparent = NO_TRANSPARENT_COLOR;
    // Row-major palette indices, one byte each, so y * width + x addresses pixel x, y.
    std::vector<std::uint8_t> indices;  // width x height, top row first
};

struct GifPicture {
    int screen_width = 0, screen_height = 0;
    std::vector<GifColorType> palette;  // the global palette when not empty
    std::vector<GifFrame> frames;
};

// The giflib output callback: UserData is the Bytes given to EGifOpen, and returning length tells
// giflib that every byte was taken.
inline int append_gif_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

// Failures are reported as gtest expectations rather than by stopping, and an empty result means
// giflib could not open the encoder; the GIF89 header, colour resolution 8 and background index 0
// are fixed for every picture.
inline Bytes encode_gif(const GifPicture& picture) {
    Bytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, append_gif_bytes, &error);
    EXPECT_NE(gif, nullptr);
    if (!gif) return {};
    auto map_of = [](const std::vector<GifColorType>& colors) {
        // An empty palette gives a null map, so giflib writes no colour table of that kind.
        return colors.empty() ? nullptr : GifMakeMapObject(int(colors.size()), colors.data());
    };
    ColorMapObject* global = map_of(picture.palette);
    // GIF89 is needed for the graphics control extension that carries a transparent index.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, picture.screen_width, picture.screen_height, 8, 0, global), GIF_OK);
    for (const GifFrame& frame : picture.frames) {
        if (frame.transparent != NO_TRANSPARENT_COLOR) {
            GraphicsControlBlock control{};
            control.TransparentColor = frame.transparent;
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
        }
        ColorMapObject* local = map_of(frame.palette);
        EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local),
                  GIF_OK);
        GifFreeMapObject(local);
        // An interlaced frame's rows are written in the order of its passes.
        std::vector<int> order;
        if (frame.interlaced) {
            // Rows of an interlaced frame go out in four passes; for a height of 10 the order is
            // 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = first[pass]; y < frame.height; y += step[pass]) order.push_back(y);
            }
        } else {
            for (int y = 0; y < frame.height; ++y) order.push_back(y);
        }
        for (int y : order) {
            // Copies row y's width indices out of the flat index buffer.
            std::vector<GifPixelType> row(frame.indices.begin() + std::ptrdiff_t(y) * frame.width,
                                          frame.indices.begin() + std::ptrdiff_t(y + 1) * frame.width);
            EXPECT_EQ(EGifPutLine(gif, row.data(), frame.width), GIF_OK);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    return bytes;
}

// A palette of 2^bits entries whose colours are all different.
inline std::vector<GifColorType> gif_palette(int bits, int seed) {
    // Red alone differs between entries, since 37 is odd and so i * 37 + seed takes 256 different
    // values modulo 256; with bits 1 and seed 2 the entries are (2, 255, 6) and (39, 244, 11).
    std::vector<GifColorType> colors(std::size_t(1) << bits);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        colors[i] = GifColorType{GifByteType(i * 37 + seed), GifByteType(255 - i * 11), GifByteType(i * 5 + seed * 3)};
    }
    return colors;
}
