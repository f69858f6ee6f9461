// The PNG reader on arbitrary bytes: a crafted file must be refused or read,
// never crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pictures/png_reader.h"

// Every input is read, whatever picture size its header claims: the reader
// bounds the cost by the file's size, and the fuzz runs' memory and time
// limits make a picture bomb a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    if (PackedDib block = read_png(file)) {
        const BITMAPINFOHEADER* header = packed_dib_header(block);
        std::uint64_t stride = (std::uint64_t(header->biWidth) * header->biBitCount + 31) / 32 * 4;
        if (stride * header->biHeight != header->biSizeImage) __builtin_trap();
        if (header->biBitCount != 24 && header->biClrUsed == 0) __builtin_trap();
        GlobalFree(block);
    }
    std::fclose(file);
    return 0;
}
