// Makes WebP files for the tests with libwebp's encoding and muxing sides.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <webp/encode.h>
#include <webp/mux.h>

// Red, green, blue, alpha pixels, top row first.
struct RgbaPicture {
    // Filled by rgba_pattern and then read by encode_webp.
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Fills a fixed pattern. Red rises from 0 to 255 left to right and green from 0 to 255 top to
// bottom; blue mixes x and y; alpha rises with x + y. For a 71-wide picture, x = 70 gives red 70 ×
// 255 / 70 = 255. The divisor guard keeps a one-pixel width or height from dividing by zero.
inline RgbaPicture rgba_pattern(int width, int height, bool with_alpha) {
    RgbaPicture picture{width, height, {}};
    picture.pixels.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &picture.pixels[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = std::uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            // The product is cut to 8 bits, so blue changes in a fine pattern rather than a ramp.
            p[2] = std::uint8_t((x * 7) ^ (y * 3));
            // Alpha never reaches 255 because x + y stays below width + height, and the top-left
            // pixel's alpha is 0. A picture made with alpha therefore always takes encode_webp's
            // alpha path. At 71 × 43 the bottom-right pixel gives 112 × 255 / 114 = 250.
            p[3] = with_alpha ? std::uint8_t((x + y) * 255 / (width + height)) : 255;
        }
    }
    return picture;
}

// Lossy (quality 0 to 100) or lossless; with alpha only when the picture has any.
inline Bytes encode_webp(const RgbaPicture& picture, bool lossless, float quality = 80) {
    bool alpha = false;
    // A single alpha byte other than 255 is enough to pick the RGBA encoders; only a fully opaque
    // picture is encoded without an alpha channel.
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) alpha |= picture.pixels[i] != 255;
    std::uint8_t* out = nullptr;
    std::size_t size = 0;
    const int stride = picture.width * 4;
    if (alpha) {
        size = lossless ? WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height, stride, &out)
                        : WebPEncodeRGBA(picture.pixels.data(), picture.width, picture.height, stride, quality, &out);
    } else {
        // The opaque path repacks to three bytes a pixel, so its stride is width × 3 instead of
        // the RGBA stride above.
        std::vector<std::uint8_t> rgb;
        for (std::size_t i = 0; i < picture.pixels.size(); i += 4) rgb.insert(rgb.end(), &picture.pixels[i], &picture.pixels[i] + 3);
        size = lossless ? WebPEncodeLosslessRGB(rgb.data(), picture.width, picture.height, picture.width * 3, &out)
                        : WebPEncodeRGB(rgb.data(), picture.width, picture.height, picture.width * 3, quality, &out);
    }
    // libwebp returns 0 when encoding fails, and the copied bytes below are then empty.
    EXPECT_GT(size, 0u);
    Bytes bytes(out, out + size);
    // The output buffer belongs to libwebp, so it is released with WebPFree once it has been
    // copied.
    WebPFree(out);
    return bytes;
}

// An animation of the given frames (each the canvas's size), lossless.
inline Bytes encode_webp_animation(const std::vector<RgbaPicture>& frames) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    // frames must not be empty, since the canvas takes the first frame's size.
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(frames[0].width, frames[0].height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    for (const RgbaPicture& frame : frames) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // use_argb selects the ARGB layout that the lossless config encodes from.
        picture.use_argb = 1;
        picture.width = frame.width;
        picture.height = frame.height;
        WebPPictureImportRGBA(&picture, frame.pixels.data(), frame.width * 4);
        // Each frame starts 100 ms after the one before it: 0, 100, 200 and so on.
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame ends the animation, and its timestamp gives the last frame its 100 ms duration.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    Bytes bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// The WebP file with an EXIF chunk holding exif (the muxer adds the VP8X header).
inline Bytes webp_with_exif(const Bytes& webp, const Bytes& exif) {
    WebPData image{webp.data(), webp.size()};
    // With copy_data set to 1 the mux keeps its own copy of the image, and of the chunk below.
    WebPMux* mux = WebPMuxCreate(&image, 1);
    WebPData chunk{exif.data(), exif.size()};
    EXPECT_EQ(WebPMuxSetChunk(mux, "EXIF", &chunk, 1), WEBP_MUX_OK);
    WebPData assembled;
    WebPDataInit(&assembled);
    EXPECT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
    Bytes bytes(assembled.bytes, assembled.bytes + assembled.size);
    // WebPMuxAssemble allocates the output, and WebPDataClear releases it once it has been copied.
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return bytes;
}
