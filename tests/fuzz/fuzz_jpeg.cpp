// The JPEG reader on arbitrary bytes: a crafted file must be refused or read,
// never crash, leak or read out of bounds.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pictures/jpeg_reader.h"

#include <jpeglib.h>

namespace {

struct HeaderError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void header_error_exit(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<HeaderError*>(decoder->err)->jump, 1);
}

void no_message(j_common_ptr, int) {}

// Pictures of many megapixels only cost the fuzzer time (the reader's size
// limit is a unit test); those inputs are skipped.
bool picture_is_small(const std::uint8_t* data, std::size_t size) {
    jpeg_decompress_struct decoder{};
    HeaderError error;
    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = header_error_exit;
    error.manager.emit_message = no_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return true;  // the reader fails on it too, and quickly
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, data, (unsigned long)size);
    jpeg_read_header(&decoder, TRUE);
    bool small = std::uint64_t(decoder.image_width) * decoder.image_height <= (1u << 20);
    jpeg_destroy_decompress(&decoder);
    return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || !picture_is_small(data, size)) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    static const int boxes[] = {0, 32, 128};
    int box = boxes[size % 3];
    int factor = 0;
    PackedDib block = read_jpeg(file, box, box, &factor);
    if (block) {
        const BITMAPINFOHEADER* header = packed_dib_header(block);
        if (std::uint64_t(header->biWidth) * 4 * header->biHeight != header->biSizeImage) __builtin_trap();
        GlobalFree(block);
    } else if (factor != 1) {
        __builtin_trap();
    }
    std::fclose(file);
    return 0;
}
