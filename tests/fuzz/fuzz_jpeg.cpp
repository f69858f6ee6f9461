// The JPEG reader on arbitrary bytes: a crafted file must be refused or read,
// never crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pictures/jpeg_reader.h"

// Every input is read, whatever picture size its header claims: the reader
// bounds the cost by the file's size, and the fuzz runs' memory and time
// limits make a picture bomb a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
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
