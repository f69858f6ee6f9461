#include "pictures/picture_format.h"

#include <cstring>

namespace {

bool starts_with(const unsigned char* head, std::size_t bytes, const char* signature, std::size_t length,
                 std::size_t offset = 0) {
    return bytes >= offset + length && std::memcmp(head + offset, signature, length) == 0;
}

}  // namespace

PictureFormat picture_format_of(const unsigned char* head, std::size_t bytes) {
    // Each signature is what its reader itself insists on: libjpeg wants the
    // start-of-image marker first, libpng its eight bytes, giflib "GIF",
    // libwebp a RIFF container of WEBP.
    if (starts_with(head, bytes, "\xFF\xD8", 2)) return PictureFormat::Jpeg;
    if (starts_with(head, bytes, "\x89PNG\r\n\x1A\n", 8)) return PictureFormat::Png;
    if (starts_with(head, bytes, "BM", 2)) return PictureFormat::Bmp;
    if (starts_with(head, bytes, "GIF", 3)) return PictureFormat::Gif;
    if (starts_with(head, bytes, "RIFF", 4) && starts_with(head, bytes, "WEBP", 4, 8)) return PictureFormat::Webp;
    return PictureFormat::Unknown;
}

PictureFormat picture_format_of(std::FILE* file) {
    unsigned char head[12];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fseek(file, 0, SEEK_SET);
    return picture_format_of(head, got);
}
