// The BMP reader and the resampler on arbitrary bytes. A file starting "BM"
// goes through read_bmp and the block it gives is scaled into a thumbnail
// box (and 1:1 when small); anything else is taken as a PackedDib block as
// another reader might hand it over, header and all, and scaled from its
// top-left corner. Nothing may crash, leak or touch memory outside a block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pictures/bmp_reader.h"
#include "pictures/resampler.h"

namespace {

void scale_into_box(PackedDib packed, int width, int height, int box) {
    int tw = width >= height ? box : std::max(1, int(std::int64_t(width) * box / height));
    int th = width >= height ? std::max(1, int(std::int64_t(height) * box / width)) : box;
    DeleteObject(scale_packed_dib(packed, width, height, tw, th));
}

void check_block(PackedDib packed) {
    const BITMAPINFOHEADER& header = *packed_dib_header(packed);
    if (header.biSize != 40 || header.biWidth <= 0 || header.biHeight <= 0) __builtin_trap();
    if (GlobalSize(packed) < 40 + 4 * std::uint64_t(header.biClrUsed) + header.biSizeImage) __builtin_trap();
    if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS) {
        if (header.biSizeImage != packed_dib_row_bytes(std::uint32_t(header.biWidth), header.biBitCount) *
                                      std::uint64_t(header.biHeight)) {
            __builtin_trap();
        }
    }
}

void fuzz_file(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return;
    PackedDib packed = read_bmp(file);
    std::fclose(file);
    if (!packed) return;
    check_block(packed);
    // Whatever size the header claims: the reader bounds the cost by the
    // file's size, and the fuzz runs' limits make a picture bomb a failure.
    const BITMAPINFOHEADER& header = *packed_dib_header(packed);
    scale_into_box(packed, header.biWidth, header.biHeight, 32);
    if (header.biWidth <= 256 && header.biHeight <= 256) {
        DeleteObject(scale_packed_dib(packed, header.biWidth, header.biHeight, header.biWidth, header.biHeight));
    }
    GlobalFree(packed);
}

void fuzz_block(const std::uint8_t* data, std::size_t size) {
    if (size < 40) return;
    PackedDib packed = GlobalAlloc(GPTR, size);
    if (!packed) return;
    std::memcpy(packed, data, size);
    const BITMAPINFOHEADER& header = *packed_dib_header(packed);
    // Whatever the header says, the caller picks the part to scale.
    auto part = [](LONG side) { return int(std::min<std::int64_t>(std::max<std::int64_t>(side, -200), 200)); };
    const int sw = part(header.biWidth), sh = part(header.biHeight);
    DeleteObject(scale_packed_dib(packed, sw, sh, 17, 9));
    DeleteObject(scale_packed_dib(packed, sw, sh, 300, 2));
    GlobalFree(packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        fuzz_file(data, size);
    } else {
        fuzz_block(data, size);
    }
    return 0;
}
