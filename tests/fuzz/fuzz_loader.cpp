// The whole picture loader on arbitrary file contents: every reader in turn,
// the fit and the resampler. A crafted file must be refused or shown, never
// crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "jpeg_header_pixels.h"
#include "pictures/picture_loader.h"

namespace {

constexpr std::uint64_t max_pixels = 1u << 20;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint32_t le(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

std::uint64_t magnitude(std::uint32_t value) {
    std::int64_t v = std::int32_t(value);
    return std::uint64_t(v < 0 ? -v : v);
}

// Pictures of many megapixels only cost the fuzzer time (the readers' size
// limits are unit tests); inputs whose JPEG, PNG or BMP header claims one
// are skipped.
bool picture_is_small(const std::uint8_t* data, std::size_t size) {
    if (jpeg_header_pixels(data, size) > max_pixels) return false;
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P' && std::uint64_t(be32(data + 16)) * be32(data + 20) > max_pixels) {
        return false;
    }
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        bool core = le(data + 14, 4) == 12;  // OS/2: 16-bit sizes
        std::uint64_t width = core ? le(data + 18, 2) : magnitude(le(data + 18, 4));
        std::uint64_t height = core ? le(data + 20, 2) : magnitude(le(data + 22, 4));
        if (width * height > max_pixels) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!picture_is_small(data, size)) return 0;
    static const std::string path = "/tmp/fuzz_loader-" + std::to_string(getpid()) + ".pic";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    static const int boxes[] = {0, 32, 128};
    int box = boxes[size % 3];
    ThumbnailResult result{};
    if (make_thumbnail(path.c_str(), box, box, &result) && result.bitmap) DeleteObject(result.bitmap);
    return 0;
}
