#include "pictures/exif_orientation.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;

// The most of a block read: a JPEG segment holds at most this, and the first
// directory of a larger PNG or WebP block lies at its start in practice.
constexpr std::size_t kMostExifBytes = 65536;
// Segments or chunks walked before the block is given up on: real files
// have a few dozen before their image data.
constexpr int kMostSegments = 4096;

std::uint32_t read_u16(const unsigned char* p, bool big_endian) {
    return big_endian ? std::uint32_t(p[0]) << 8 | p[1] : std::uint32_t(p[1]) << 8 | p[0];
}

std::uint32_t read_u32(const unsigned char* p, bool big_endian) {
    return big_endian ? read_u16(p, true) << 16 | read_u16(p + 2, true) : read_u16(p + 2, false) << 16 | read_u16(p, false);
}

int tiff_orientation(const unsigned char* tiff, std::size_t bytes) {
    if (bytes < 8) return 1;
    bool big_endian;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        big_endian = false;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        big_endian = true;
    } else {
        return 1;
    }
    if (read_u16(tiff + 2, big_endian) != 42) return 1;
    const std::uint64_t directory = read_u32(tiff + 4, big_endian);
    if (directory < 8 || directory + 2 > bytes) return 1;
    const std::uint32_t entries = read_u16(tiff + directory, big_endian);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t(i);
        if (entry + 12 > bytes) return 1;
        const unsigned char* e = tiff + entry;
        if (read_u16(e, big_endian) != kOrientationTag) continue;
        if (read_u16(e + 2, big_endian) != kShortType || read_u32(e + 4, big_endian) != 1) return 1;
        const std::uint32_t value = read_u16(e + 8, big_endian);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// Reads `bytes` bytes (at most kMostExifBytes of them) at the stream's
// position and parses them; 1 when they cannot be read.
int read_and_parse(std::FILE* file, std::uint64_t bytes) {
    std::vector<unsigned char> block(std::size_t(bytes < kMostExifBytes ? bytes : kMostExifBytes));
    if (block.empty() || std::fread(block.data(), 1, block.size(), file) != block.size()) return 1;
    return exif_orientation(block.data(), block.size());
}

bool skip(std::FILE* file, std::uint64_t bytes) {
    // Past the end is no error for fseek; the next read fails instead.
    return bytes < (std::uint64_t(1) << 31) && std::fseek(file, long(bytes), SEEK_CUR) == 0;
}

int jpeg_orientation(std::FILE* file) {
    if (std::fseek(file, 2, SEEK_SET) != 0) return 1;
    for (int segment = 0; segment < kMostSegments; ++segment) {
        int c = std::fgetc(file);
        if (c != 0xFF) return 1;
        while (c == 0xFF) c = std::fgetc(file);  // fill bytes
        if (c == EOF || c == 0xDA || c == 0xD9) return 1;  // start of scan, end of image: none before
        if (c == 0x01 || (c >= 0xD0 && c <= 0xD7)) continue;  // markers without a length
        unsigned char length_bytes[2];
        if (std::fread(length_bytes, 1, 2, file) != 2) return 1;
        const std::uint32_t length = read_u16(length_bytes, true);
        if (length < 2) return 1;
        if (c == 0xE1 && length >= 2 + 6) {
            unsigned char head[6];
            if (std::fread(head, 1, 6, file) != 6) return 1;
            if (std::memcmp(head, "Exif\0", 5) == 0) return read_and_parse(file, length - 2 - 6);
            if (!skip(file, length - 2 - 6)) return 1;
            continue;
        }
        if (!skip(file, length - 2)) return 1;
    }
    return 1;
}

int png_orientation(std::FILE* file) {
    if (std::fseek(file, 8, SEEK_SET) != 0) return 1;
    for (int chunk = 0; chunk < kMostSegments; ++chunk) {
        unsigned char header[8];
        if (std::fread(header, 1, 8, file) != 8) return 1;
        const std::uint32_t length = read_u32(header, true);
        if (std::memcmp(header + 4, "eXIf", 4) == 0) return read_and_parse(file, length);
        if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0) return 1;
        if (!skip(file, std::uint64_t(length) + 4)) return 1;  // and the CRC
    }
    return 1;
}

int webp_orientation(std::FILE* file) {
    // RIFF header, then the VP8X chunk whose flags announce the EXIF chunk.
    unsigned char head[12 + 8 + 10];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, file) != sizeof head) return 1;
    constexpr unsigned kExifFlag = 0x08;
    if (std::memcmp(head + 12, "VP8X", 4) != 0 || !(head[20] & kExifFlag)) return 1;
    const std::uint32_t vp8x_size = read_u32(head + 16, false);
    if (vp8x_size < 10 || !skip(file, vp8x_size - 10 + (vp8x_size & 1))) return 1;
    for (int chunk = 0; chunk < kMostSegments; ++chunk) {
        unsigned char header[8];
        if (std::fread(header, 1, 8, file) != 8) return 1;
        const std::uint32_t size = read_u32(header + 4, false);
        if (std::memcmp(header, "EXIF", 4) == 0) return read_and_parse(file, size);
        if (!skip(file, std::uint64_t(size) + (size & 1))) return 1;  // chunks are padded to even sizes
    }
    return 1;
}

}  // namespace

int exif_orientation(const unsigned char* exif, std::size_t bytes) {
    if (bytes >= 6 && std::memcmp(exif, "Exif\0", 5) == 0) return tiff_orientation(exif + 6, bytes - 6);
    return tiff_orientation(exif, bytes);
}

int picture_file_orientation(std::FILE* file, PictureFormat format) {
    int orientation = 1;
    switch (format) {
    case PictureFormat::Jpeg: orientation = jpeg_orientation(file); break;
    case PictureFormat::Png: orientation = png_orientation(file); break;
    case PictureFormat::Webp: orientation = webp_orientation(file); break;
    default: return 1;
    }
    std::fseek(file, 0, SEEK_SET);
    return orientation;
}
