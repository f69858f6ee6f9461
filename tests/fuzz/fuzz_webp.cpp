// The WebP reader on arbitrary bytes, at full size and scaled into a box: a
// crafted file must be refused or read, never crash, leak or read out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pictures/picture_scratch.h"
#include "pictures/webp_reader.h"
#include "whole_picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    if (PackedDib block = read_webp(file)) check_whole_32_bit_picture(block);
    // Memory kept from input to input, as the loader keeps it.
    static PictureScratch scratch{};
    ScratchPicture picture{};
    std::fseek(file, 0, SEEK_SET);
    const int box = int(size % 3) * 48;
    if (read_webp_to_scratch(file, box, box, &scratch, &picture)) {
        const BITMAPINFOHEADER* header = packed_dib_header(picture.block);
        // A still picture comes fitted into the box, an animation at its own size.
        const bool own_size = header->biWidth == picture.width && header->biHeight == picture.height;
        if (box && (header->biWidth > box || header->biHeight > box) && !own_size) __builtin_trap();
    }
    std::fclose(file);
    return 0;
}
