#include "pictures/picture_budget.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

namespace {

// 64-bit offsets: long is 32-bit on Windows.
#ifdef _WIN32
std::int64_t tell(std::FILE* file) { return _ftelli64(file); }
int seek(std::FILE* file, std::int64_t offset, int origin) { return _fseeki64(file, offset, origin); }
#else
std::int64_t tell(std::FILE* file) { return ftello(file); }
int seek(std::FILE* file, std::int64_t offset, int origin) { return fseeko(file, off_t(offset), origin); }
#endif

// The bytes behind the last end-of-image marker that starts at or after
// `scan_start` (offsets from `start`); 0 when there is none, as in a file
// cut short. Searched from the end, so a file that ends with its marker
// costs one read.
std::uint64_t bytes_after_last_end(std::FILE* file, std::int64_t start, std::uint64_t scan_start,
                                   std::uint64_t file_bytes) {
    unsigned char buffer[16384 + 1];
    const std::uint64_t chunk = sizeof buffer - 1;
    std::uint64_t high = file_bytes;
    int carried = -1;  // the first byte of the chunk above, for a marker across the boundary
    while (high > scan_start) {
        const std::uint64_t low = high - scan_start > chunk ? high - chunk : scan_start;
        const std::size_t count = std::size_t(high - low);
        if (!stream_seek_to(file, start + std::int64_t(low)) || std::fread(buffer, 1, count, file) != count) return 0;
        std::size_t held = count;
        if (carried >= 0) buffer[held++] = static_cast<unsigned char>(carried);
        for (std::size_t i = held - 1; i > 0; --i) {
            if (buffer[i] == 0xD9 && buffer[i - 1] == 0xFF) return file_bytes - (low + i + 1);
        }
        carried = buffer[0];
        high = low;
    }
    return 0;
}

std::uint32_t le32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The bitstream bytes of the chunks in `size` bytes; an animation's frames
// are looked into once.
std::uint64_t webp_chunk_bytes(const std::uint8_t* at, std::size_t size, int inside_frame) {
    std::uint64_t total = 0;
    while (size >= 8) {
        const std::uint64_t claimed = le32(at + 4);
        const std::size_t present = std::size_t(std::min<std::uint64_t>(claimed, size - 8));
        const std::uint8_t* payload = at + 8;
        if (!std::memcmp(at, "VP8 ", 4) || !std::memcmp(at, "VP8L", 4) || !std::memcmp(at, "ALPH", 4)) {
            total += present;
        } else if (!inside_frame && !std::memcmp(at, "ANMF", 4) && present > 16) {
            // The frame's place and timing first, then its own chunks.
            total += webp_chunk_bytes(payload + 16, present - 16, 1);
        }
        const std::uint64_t step = 8 + claimed + (claimed & 1);
        if (step > size) break;
        at += step;
        size -= std::size_t(step);
    }
    return total;
}

}  // namespace

std::int64_t stream_position(std::FILE* file) { return tell(file); }

int stream_seek_to(std::FILE* file, std::int64_t position) { return seek(file, position, SEEK_SET) == 0; }

std::uint64_t stream_bytes_left(std::FILE* file) {
    const std::int64_t here = tell(file);
    if (here < 0 || seek(file, 0, SEEK_END) != 0) return UINT64_MAX;
    const std::int64_t end = tell(file);
    if (seek(file, here, SEEK_SET) != 0) return 0;  // nothing more can be read
    return end >= here ? std::uint64_t(end - here) : 0;
}

std::uint64_t jpeg_picture_bytes(std::FILE* file, std::uint64_t file_bytes) {
    const std::int64_t start = tell(file);
    if (start < 0 || file_bytes == UINT64_MAX) return file_bytes;
    unsigned char head[2];
    if (std::fread(head, 1, 2, file) != 2 || head[0] != 0xFF || head[1] != 0xD8) {
        stream_seek_to(file, start);
        return file_bytes;
    }
    std::uint64_t at = 2, filler = 0, scan_start = 0;
    int scanned = 0;
    // The segments before the first scan, by their lengths, as libjpeg reads
    // them; bytes between segments are passed over as it passes them.
    for (;;) {
        int code = std::fgetc(file);
        if (code == EOF) break;
        ++at;
        if (code != 0xFF) continue;
        do {
            code = std::fgetc(file);
            ++at;
        } while (code == 0xFF);
        if (code == EOF || code == 0xD9) break;
        if (code == 0xDA) {
            scan_start = at - 2;
            scanned = 1;
            break;
        }
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
        unsigned char length_bytes[2];
        if (std::fread(length_bytes, 1, 2, file) != 2) break;
        const unsigned length = unsigned(length_bytes[0]) << 8 | length_bytes[1];
        if (length < 2) break;
        if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) filler += length + 2;
        at += length;
        if (at >= file_bytes || !stream_seek_to(file, start + std::int64_t(at))) break;
    }
    filler = std::min(filler, file_bytes);
    std::uint64_t trailing = scanned ? bytes_after_last_end(file, start, scan_start + 2, file_bytes) : 0;
    stream_seek_to(file, start);
    trailing = std::min(trailing, file_bytes - filler);
    return file_bytes - filler - trailing;
}

std::uint64_t gif_frame_data_bytes(std::FILE* file) {
    const std::int64_t start = tell(file);
    if (start < 0) return UINT64_MAX;
    // The code size byte giflib has read already, then the sub-blocks up to
    // the empty one that ends them.
    std::uint64_t total = 1;
    unsigned char block[255];
    for (;;) {
        const int length = std::fgetc(file);
        if (length == EOF) break;
        ++total;
        if (length == 0) break;
        const std::size_t got = std::fread(block, 1, std::size_t(length), file);
        total += got;
        if (got != std::size_t(length)) break;
    }
    stream_seek_to(file, start);
    return total;
}

std::uint64_t webp_picture_bytes(const std::uint8_t* bytes, std::size_t size) {
    // RIFF, its size and WEBP come first.
    if (size < 12) return 0;
    return webp_chunk_bytes(bytes + 12, size - 12, 0);
}
