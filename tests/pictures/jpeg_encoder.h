// Makes JPEG files for the tests with libjpeg's compression side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "pictures/packed_dib.h"  // the platform's types before libjpeg's
#include "support/test_support.h"

#include <jpeglib.h>

struct JpegPicture {
    int width = 0;
    int height = 0;
    J_COLOR_SPACE color_space = JCS_RGB;  // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    int quality = 90;
    bool progressive = false;
    bool arithmetic = false;
    std::vector<jpeg_scan_info> scans;  // a scan script of its own when not empty
    // CMYK input stored as YCCK (JCS_YCCK) rather than as is; and without
    // Adobe's marker, whose files store the inks inverted.
    J_COLOR_SPACE stored_space = JCS_UNKNOWN;
    bool adobe_marker = true;
    // Fills the samples (1, 3 or 4 of them) of the pixel at x, y (y = 0 at the top).
    std::function<void(int x, int y, std::uint8_t* samples)> pixel;
};

inline int jpeg_components(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

inline Bytes encode_jpeg(const JpegPicture& picture) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr error;
    encoder.err = jpeg_std_error(&error);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&encoder, &buffer, &size);
    int components = jpeg_components(picture.color_space);
    encoder.image_width = JDIMENSION(picture.width);
    encoder.image_height = JDIMENSION(picture.height);
    encoder.input_components = components;
    encoder.in_color_space = picture.color_space;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, picture.quality, TRUE);
    if (picture.progressive) jpeg_simple_progression(&encoder);
    if (!picture.scans.empty()) {
        encoder.scan_info = picture.scans.data();
        encoder.num_scans = int(picture.scans.size());
    }
    encoder.arith_code = picture.arithmetic ? TRUE : FALSE;
    if (picture.stored_space != JCS_UNKNOWN) jpeg_set_colorspace(&encoder, picture.stored_space);
    if (!picture.adobe_marker) encoder.write_Adobe_marker = FALSE;
    jpeg_start_compress(&encoder, TRUE);
    Bytes row(std::size_t(picture.width) * components);
    while (encoder.next_scanline < encoder.image_height) {
        for (int x = 0; x < picture.width; ++x) {
            picture.pixel(x, int(encoder.next_scanline), row.data() + std::size_t(x) * components);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A JPEG of one flat colour (gray pictures take the red sample).
inline Bytes flat_jpeg(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                       J_COLOR_SPACE space = JCS_RGB) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.color_space = space;
    picture.pixel = [=](int, int, std::uint8_t* samples) {
        std::uint8_t values[4] = {red, green, blue, 0};
        for (int c = 0; c < jpeg_components(space); ++c) samples[c] = values[c];
    };
    return encode_jpeg(picture);
}

// Writes bytes to a file in dir and opens it for reading; the caller closes it.
inline std::FILE* open_picture_bytes(const TempDir& dir, const std::string& name, const Bytes& bytes) {
    std::string path = dir.file(name);
    if (!write_file_bytes(path, bytes)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

// Every frame header (SOF0 to SOF15 but DHT, JPG and DAC) patched to claim
// another size.
inline void patch_jpeg_size(Bytes& bytes, int width, int height) {
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        const int marker = bytes[i + 1];
        if (bytes[i] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            bytes[i + 5] = std::uint8_t(height >> 8);
            bytes[i + 6] = std::uint8_t(height);
            bytes[i + 7] = std::uint8_t(width >> 8);
            bytes[i + 8] = std::uint8_t(width);
            return;
        }
    }
    ADD_FAILURE() << "no frame header";
}
