// The PNG reader on arbitrary bytes: a crafted file must be refused or read,
// never crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pictures/png_reader.h"

namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Pictures of many megapixels only cost the fuzzer time (the reader's size
// limit is a unit test); those inputs are skipped. libpng insists on the
// header chunk first, so its size fields are at 16 and 20.
bool picture_is_small(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return true;
    return std::uint64_t(be32(data + 16)) * be32(data + 20) <= (1u << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || !picture_is_small(data, size)) return 0;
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
