// Exif orientation on arbitrary bytes: as a block on its own, and as the
// file a JPEG, PNG or WebP names (the first byte picks which). A broken or
// hostile block must read as some orientation from 1 to 8, never crash or
// read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pictures/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int orientation = exif_orientation(data, size);
    if (orientation < 1 || orientation > 8) __builtin_trap();
    if (size == 0) return 0;
    static const PictureFormat kFormats[] = {PictureFormat::Jpeg, PictureFormat::Png, PictureFormat::Webp};
    const PictureFormat format = kFormats[data[0] % 3];
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!file) return 0;
    const int in_file = picture_file_orientation(file, format);
    if (in_file < 1 || in_file > 8 || std::ftell(file) != 0) __builtin_trap();
    std::fclose(file);
    return 0;
}
