// How many pixels a JPEG header claims, so fuzz targets can pass over inputs
// whose pictures of many megapixels would only cost time (the readers' size
// limits are unit tests). 0 when the header cannot be read.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg_header_probe {

struct HeaderError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] inline void header_error_exit(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<HeaderError*>(decoder->err)->jump, 1);
}

inline void no_message(j_common_ptr, int) {}

}  // namespace jpeg_header_probe

inline std::uint64_t jpeg_header_pixels(const std::uint8_t* data, std::size_t size) {
    using namespace jpeg_header_probe;
    jpeg_decompress_struct decoder{};
    HeaderError error;
    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = header_error_exit;
    error.manager.emit_message = no_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return 0;
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, data, (unsigned long)size);
    jpeg_read_header(&decoder, TRUE);
    std::uint64_t pixels = std::uint64_t(decoder.image_width) * decoder.image_height;
    jpeg_destroy_decompress(&decoder);
    return pixels;
}
