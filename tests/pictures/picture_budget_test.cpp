// The bytes a picture file's claim is weighed against: what can carry
// picture data, not its padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "jpeg_encoder.h"
#include "pictures/picture_budget.h"
#include "support/test_support.h"

namespace {

// Builds a JPEG marker segment: 0xFF, the marker, a big-endian length that counts its own two
// bytes, then `length` filler bytes. For example, 60000 gives a length field of 60002 (0xEA 0x62)
// and 60004 bytes in all.
Bytes segment(std::uint8_t marker, std::size_t length) {
    Bytes bytes(4 + length, 'p');
    bytes[0] = 0xFF;
    bytes[1] = marker;
    bytes[2] = std::uint8_t((length + 2) >> 8);
    bytes[3] = std::uint8_t(length + 2);
    return bytes;
}

// The JPEG with `before` inserted after its start-of-image marker and
// `after` appended.
Bytes jpeg_with(const Bytes& jpeg, const Bytes& before, const Bytes& after) {
    Bytes bytes = jpeg;
    // Offset 2 is just past the two-byte start-of-image marker, so `before` lands ahead of every
    // segment the encoder wrote.
    bytes.insert(bytes.begin() + 2, before.begin(), before.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
}

// Writes the bytes to a file and counts them over what is left in the stream. It also checks that
// counting leaves the position where it began. An unopened file gives 0, so the case fails instead
// of crashing.
std::uint64_t jpeg_bytes_of(const TempDir& dir, const Bytes& bytes) {
    std::FILE* file = open_picture_bytes(dir, "picture.jpg", bytes);
    EXPECT_NE(file, nullptr);
    if (!file) return 0;
    const std::uint64_t counted = jpeg_picture_bytes(file, stream_bytes_left(file));
    EXPECT_EQ(std::ftell(file), 0) << "the position is kept";
    std::fclose(file);
    return counted;
}

TEST(PictureBudget, JpegPaddingCountsForNothing) {
    const Bytes jpeg = flat_jpeg(64, 48, 10, 20, 30);
    // Without the encoder's own application segment (JFIF's), first.
    ASSERT_EQ(jpeg[3], 0xE0);
    // Two marker bytes plus the length field, which already counts its own two bytes, give the
    // whole JFIF segment. A length field of 16, for example, makes 18 bytes, and `plain` is the
    // file less those.
    const std::uint64_t jfif = 2 + (std::uint64_t(jpeg[4]) << 8 | jpeg[5]);
    const std::uint64_t plain = jpeg.size() - jfif;
    // A small JPEG of its own inside an application segment: its end
    // marker is not the picture's.
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    // The payload carries a complete JPEG with its own start and end markers, so a count that
    // stopped at the first end marker would come out short.
    exif.insert(exif.end(), jpeg.begin(), jpeg.end());
    Bytes app1 = segment(0xE1, exif.size());
    // The payload overwrites the filler after the segment's four header bytes.
    std::copy(exif.begin(), exif.end(), app1.begin() + 4);
    Bytes cut = jpeg;
    // Dropping the last 40 bytes removes the trailing 0xFF 0xD9 end marker.
    cut.resize(cut.size() - 40);
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint64_t counted;
    };
    // Comments, application segments and bytes after the end marker are never expected to count. A
    // file that is not a JPEG counts whole.
    const Case cases[] = {
        {"as written", jpeg, plain},
        {"comments before the frame", jpeg_with(jpeg, segment(0xFE, 60000), {}), plain},
        {"application segments", jpeg_with(jpeg, segment(0xE2, 3000), {}), plain},
        {"zeros after the end", jpeg_with(jpeg, {}, Bytes(100000, 0)), plain},
        {"an Exif thumbnail and bytes after the end", jpeg_with(jpeg, app1, Bytes(500, 7)), plain},
        {"cut short: no end marker, all of it counts", jpeg_with(cut, segment(0xFE, 1000), {}), cut.size() - jfif},
        {"no JPEG", Bytes(300, 'x'), 300},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jpeg_bytes_of(dir, c.bytes), c.counted);
    }
}

void put_le32(Bytes& bytes, std::uint32_t value) {
    // Little-endian, as RIFF sizes are.
    for (int shift : {0, 8, 16, 24}) bytes.push_back(std::uint8_t(value >> shift));
}

// A `claimed` of 0 writes the true length and pads odd payloads by one byte: 999 gives 1000 bytes
// after the header. A nonzero claim is written as it stands, with only `length` bytes after it.
Bytes chunk(const char* kind, std::size_t length, std::uint32_t claimed = 0) {
    Bytes bytes(kind, kind + 4);
    put_le32(bytes, claimed ? claimed : std::uint32_t(length));
    bytes.insert(bytes.end(), length + (claimed ? 0 : length & 1), 'c');
    return bytes;
}

Bytes riff(const std::vector<Bytes>& chunks) {
    // The RIFF size field stays 0.
    Bytes bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
    for (const Bytes& c : chunks) bytes.insert(bytes.end(), c.begin(), c.end());
    return bytes;
}

// An animation frame: its place and timing (16 bytes), then its chunks.
Bytes frame(const std::vector<Bytes>& chunks) {
    Bytes payload(16, 0);
    for (const Bytes& c : chunks) payload.insert(payload.end(), c.begin(), c.end());
    Bytes bytes = {'A', 'N', 'M', 'F'};
    put_le32(bytes, std::uint32_t(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

TEST(PictureBudget, WebpCountsItsBitstreamsOnly) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint64_t counted;
    };
    // Only VP8, VP8L and ALPH payloads are expected to count. In the metadata case that is 300 +
    // 1000 = 1300, and for the animation frames 500 + 20 + 200 = 720. An overlong claim counts
    // only the 100 bytes present.
    const Case cases[] = {
        {"lossy", riff({chunk("VP8 ", 1000)}), 1000},
        {"lossless, odd length", riff({chunk("VP8L", 999)}), 999},
        {"metadata and unknown chunks", riff({chunk("VP8X", 10), chunk("ICCP", 5000), chunk("ALPH", 300),
                                              chunk("VP8 ", 1000), chunk("EXIF", 7000), chunk("ZZZZ", 270000)}),
         1300},
        {"animation frames", riff({chunk("VP8X", 10), chunk("ANIM", 6), frame({chunk("VP8L", 500)}),
                                   frame({chunk("ALPH", 20), chunk("VP8 ", 200), chunk("ZZZZ", 9000)})}),
         720},
        {"a chunk claiming more than the file holds", riff({chunk("VP8 ", 100, 1000000)}), 100},
        {"a header alone", riff({}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(webp_picture_bytes(c.bytes.data(), c.bytes.size()), c.counted);
    }
}

}  // namespace
