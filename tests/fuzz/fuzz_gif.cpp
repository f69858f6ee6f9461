// The GIF reader on arbitrary bytes: a crafted file must be refused or read,
// never crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pictures/gif_reader.h"
#include "pictures/picture_scratch.h"
#include "whole_picture_check.h"

// Every input is read twice, into a fresh block and into memory kept from
// input to input; the fuzz runs' memory and time limits make a picture bomb
// a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    if (PackedDib block = read_gif(file)) check_whole_32_bit_picture(block);
    static PictureScratch scratch{};
    ScratchPicture picture{};
    std::fseek(file, 0, SEEK_SET);
    const int box = int(size % 3) * 48;
    if (read_gif_to_scratch(file, box, box, &scratch, &picture)) {
        const BITMAPINFOHEADER* header = packed_dib_header(picture.block);
        // The screen at its own size, or a frame placed into the screen fitted into the box.
        const bool own_size = header->biWidth == picture.width && header->biHeight == picture.height;
        const bool fitted = box && header->biWidth <= box && header->biHeight <= box;
        if ((!own_size && !fitted) ||
            picture.block_bytes != 40 + std::size_t(header->biWidth) * 4 * std::size_t(header->biHeight)) {
            __builtin_trap();
        }
    }
    std::fclose(file);
    return 0;
}
