// A thread's stop reaches into a decode: every reader and the scaler give
// the picture up between rows once it is set, and until then a stop that
// can be set changes no pixel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "allocation_meter.h"
#include "bmp_builder.h"
#include "gif_encoder.h"
#include "jpeg_encoder.h"
#include "png_encoder.h"
#include "webp_encoder.h"
#include "pictures/bmp_reader.h"
#include "pictures/gif_reader.h"
#include "pictures/jpeg_reader.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"
#include "pictures/png_reader.h"
#include "pictures/resampler.h"
#include "pictures/webp_reader.h"
#include "support/test_support.h"

namespace {

using Reader = int (*)(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture);

// One reader case: a label for SCOPED_TRACE, the encoded file, and the function that decodes it
// into scratch.
struct StopCase {
    const char* what;
    Bytes bytes;
    Reader read;
};

// Adapts read_jpeg_to_scratch to the Reader signature with 0 x 0 as the size arguments; the
// wrappers below differ only in format and in those two numbers.
int read_jpeg_whole(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    return read_jpeg_to_scratch(file, 0, 0, scratch, picture);
}
int read_jpeg_reduced(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    return read_jpeg_to_scratch(file, 100, 100, scratch, picture);
}
int read_gif_whole(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    return read_gif_to_scratch(file, 0, 0, scratch, picture);
}
int read_webp_whole(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    return read_webp_to_scratch(file, 0, 0, scratch, picture);
}
int read_webp_fitted(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    return read_webp_to_scratch(file, 100, 100, scratch, picture);
}

// Each row byte is i * 7 + y * 3 cut to 8 bits, so neighbouring pixels and rows differ, and a
// pixel a stoppable path got wrong would show in the comparison.
Bytes png_of(int color_type, bool interlaced) {
    PngPicture picture;
    picture.width = 300;
    picture.height = 200;
    picture.color_type = color_type;
    picture.interlaced = interlaced;
    // RGBA rows carry 4 samples a pixel, RGB rows 3: 1200 or 900 bytes for 300 pixels.
    const int channels = color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
    for (int y = 0; y < 200; ++y) {
        Bytes row(std::size_t(300 * channels));
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(i * 7 + std::size_t(y) * 3);
        picture.rows.push_back(row);
    }
    return encode_png(picture);
}

Bytes gif_of(bool interlaced) {
    GifFrame frame;
    frame.width = 300;
    frame.height = 200;
    frame.interlaced = interlaced;
    for (int i = 0; i < 300 * 200; ++i) frame.indices.push_back(std::uint8_t(i % 251));
    return encode_gif(GifPicture{300, 200, gif_palette(8, 3), {frame}});
}

// A negative height marks a BMP stored top row first. Each row is 300 * 3 = 900 bytes, already a
// multiple of the 4 bytes BMP rows are padded to.
Bytes bmp_of(int top_down) {
    BmpFile bmp;
    bmp.width = 300;
    bmp.height = top_down ? -200 : 200;
    bmp.pixels.resize(std::size_t(300 * 3) * 200);
    for (std::size_t i = 0; i < bmp.pixels.size(); ++i) bmp.pixels[i] = std::uint8_t(i * 13);
    return make_bmp_bytes(bmp);
}

// Keeps the first two thirds of the file, e.g. 3000 bytes become 2000, so the decode runs out of
// data partway.
Bytes cut_short(Bytes bytes) {
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

// Every picture is 300 x 200 except the reduced JPEG at 900 x 600, which leaves its 100 x 100
// reader something to reduce.
std::vector<StopCase> every_reader() {
    JpegPicture progressive;
    progressive.width = 300;
    progressive.height = 200;
    progressive.progressive = true;
    progressive.pixel = [](int x, int y, std::uint8_t* samples) {
        samples[0] = std::uint8_t(x), samples[1] = std::uint8_t(y), samples[2] = std::uint8_t(x ^ y);
    };
    std::vector<StopCase> cases = {
        {"baseline JPEG", flat_jpeg(300, 200, 10, 200, 30), read_jpeg_whole},
        {"baseline JPEG, reduced", flat_jpeg(900, 600, 10, 200, 30), read_jpeg_reduced},
        {"progressive JPEG", encode_jpeg(progressive), read_jpeg_whole},
        {"RGB PNG", png_of(PNG_COLOR_TYPE_RGB, false), read_png_to_scratch},
        {"interlaced RGBA PNG", png_of(PNG_COLOR_TYPE_RGB_ALPHA, true), read_png_to_scratch},
        {"BMP", bmp_of(0), read_bmp_to_scratch},
        {"top-down BMP", bmp_of(1), read_bmp_to_scratch},
        {"GIF", gif_of(false), read_gif_whole},
        {"interlaced GIF", gif_of(true), read_gif_whole},
        {"lossy WebP", encode_webp(rgba_pattern(300, 200, false), false), read_webp_whole},
        {"lossy WebP with alpha, fitted", encode_webp(rgba_pattern(300, 200, true), false), read_webp_fitted},
        {"lossless WebP", encode_webp(rgba_pattern(300, 200, true), true), read_webp_whole},
        {"lossy WebP cut short", cut_short(encode_webp(rgba_pattern(300, 200, false), false)), read_webp_whole},
        {"animated WebP", encode_webp_animation({rgba_pattern(300, 200, true), rgba_pattern(300, 200, false)}),
         read_webp_whole},
    };
    return cases;
}

// Copies the decoded block so two decodes can be compared by value.
Bytes block_bytes(const ScratchPicture& picture) {
    const auto* first = static_cast<const std::uint8_t*>(picture.block);
    return Bytes(first, first + picture.block_bytes);
}

TEST(PictureStop, ReadersGiveThePictureUpOnceTheStopIsSet) {
    TempDir dir;
    for (const StopCase& c : every_reader()) {
        SCOPED_TRACE(c.what);
        std::FILE* file = open_picture_bytes(dir, "picture", c.bytes);
        ASSERT_NE(file, nullptr);
        // The stop is set before the read starts, so a reader passes only by returning 0 without
        // finishing the picture.
        std::atomic<int> stop{1};
        PictureScratch scratch{};
        scratch.stop = &stop;
        ScratchPicture picture{};
        EXPECT_EQ(c.read(file, &scratch, &picture), 0);
        std::fclose(file);
        // The scratch is freed after a stopped read too, since a stop may come after it has
        // allocated.
        picture_scratch_free(&scratch);
    }
}

// The stoppable paths (libwebp's incremental decoder, reads in pieces) give
// the pixels the plain ones give.
TEST(PictureStop, AStopNotSetChangesNoPixel) {
    TempDir dir;
    for (const StopCase& c : every_reader()) {
        SCOPED_TRACE(c.what);
        std::FILE* file = open_picture_bytes(dir, "picture", c.bytes);
        ASSERT_NE(file, nullptr);
        PictureScratch plain{};
        ScratchPicture plain_picture{};
        // A zeroed scratch has no stop, so this read takes the plain path and gives the reference
        // pixels.
        ASSERT_EQ(c.read(file, &plain, &plain_picture), 1);
        // Rewinds so the second read starts from the same first byte.
        std::fseek(file, 0, SEEK_SET);
        std::atomic<int> stop{0};
        PictureScratch stoppable{};
        stoppable.stop = &stop;
        ScratchPicture stoppable_picture{};
        ASSERT_EQ(c.read(file, &stoppable, &stoppable_picture), 1);
        EXPECT_EQ(stoppable_picture.width, plain_picture.width);
        EXPECT_EQ(stoppable_picture.height, plain_picture.height);
        // Width, height and every byte of the block must match.
        EXPECT_TRUE(block_bytes(stoppable_picture) == block_bytes(plain_picture));
        std::fclose(file);
        picture_scratch_free(&plain);
        picture_scratch_free(&stoppable);
    }
}

TEST(PictureStop, TheScalerStopsBetweenRows) {
    BmpFile bmp;
    bmp.width = 400;
    bmp.height = 300;
    bmp.pixels.assign(std::size_t(400 * 3) * 300, 90);
    const Bytes bytes = make_bmp_bytes(bmp);
    // Dropping the 14-byte file header leaves the info header followed by the pixel rows.
    const Bytes packed(bytes.begin() + 14, bytes.end());  // the file without its file header
    const auto* block = packed.data();
    const std::size_t block_size = packed.size();
    std::atomic<int> stop{0};
    PictureScratch scratch{};
    scratch.stop = &stop;
    // 100 shrinks, 300 shrinks along one axis and stretches along the other, and 600 stretches the
    // 400 x 300 picture.
    for (int target : {100, 300, 600}) {
        SCOPED_TRACE(target);
        HBITMAP bitmap = scale_dib_block(block, block_size, 400, 300, target, target, &scratch);
        EXPECT_NE(bitmap, nullptr);
        if (bitmap) DeleteObject(bitmap);
        // Each target is scaled first with the stop clear, which must succeed, then with it set,
        // which must return nullptr; clearing it again lets the next target's first call run.
        stop = 1;
        EXPECT_EQ(scale_dib_block(block, block_size, 400, 300, target, target, &scratch), nullptr);
        stop = 0;
    }
    picture_scratch_free(&scratch);
}

// Deflate's fixed codes, written as the format packs them: from the lowest
// bit of each byte, a code's highest bit first.
struct DeflateBits {
    Bytes bytes;
    // 8 means the last byte is full, so the next bit starts a new byte.
    int used = 8;
    void put_code(unsigned code, int length) {
        for (int bit = length - 1; bit >= 0; --bit) put_bit((code >> bit) & 1);
    }
    void put_bit(unsigned bit) {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        // ORs the bit in at the next free position, e.g. put_bit(1) on an empty buffer pushes 0x01
        // and leaves used at 1.
        bytes.back() = std::uint8_t(bytes.back() | bit << used++);
    }
};

// A zlib stream of `count` zero bytes: a literal, then copies of 258 bytes
// (13 bits each), so it is made in a moment however large the picture.
Bytes zlib_of_zeros(std::uint64_t count) {
    // The block header is BFINAL = 1, then BTYPE 01 written low bit first.
    DeflateBits bits;
    bits.put_bit(1);  // the last block
    bits.put_bit(1);  // fixed codes (type 1, low bit first)
    bits.put_bit(0);
    // Fixed literal codes 0 to 143 are 8 bits from 0x30, so 0x30 is the byte 0.
    bits.put_code(0x30, 8);  // literal 0
    // One zero is already out. For count 600, 599 remain: two copies take 516 and 83 literals
    // finish.
    std::uint64_t left = count - 1;
    for (; left >= 258; left -= 258) {
        // 0xC5 is fixed length code 285, meaning 258 with no extra bits; distance code 0 (5 bits)
        // is distance 1, repeating the previous zero.
        bits.put_code(0xC5, 8);  // length 258
        bits.put_code(0, 5);     // distance 1
    }
    for (; left > 0; --left) bits.put_code(0x30, 8);
    // Code 256, seven zero bits, ends the block.
    bits.put_code(0, 7);  // end of block
    // 0x78 0x01 is a zlib header for deflate with a 32 KiB window. 0x7801 = 30721 = 31 * 991, as
    // its check requires.
    Bytes stream = {0x78, 0x01};
    stream.insert(stream.end(), bits.bytes.begin(), bits.bytes.end());
    // Adler-32 of zeros: a stays 1, b grows by 1 a byte.
    const std::uint32_t adler = std::uint32_t(count % 65521) << 16 | 1;
    // Adler-32 is stored big-endian after the deflate data.
    for (int shift : {24, 16, 8, 0}) stream.push_back(std::uint8_t(adler >> shift));
    return stream;
}

void put_chunk(Bytes& png, const char* type, const Bytes& data) {
    Bytes chunk(type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // PNG chunk length is big-endian and counts only the data.
    for (int shift : {24, 16, 8, 0}) png.push_back(std::uint8_t(data.size() >> shift));
    png.insert(png.end(), chunk.begin(), chunk.end());
    // The CRC covers type and data, not the length.
    const std::uint32_t crc = std::uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
    for (int shift : {24, 16, 8, 0}) png.push_back(std::uint8_t(crc >> shift));
}

// A palette PNG of side x side pixels of colour 0: its picture is as large
// as the budget lets a file of its size be.
Bytes large_palette_png(std::uint32_t side) {
    // The eight-byte PNG signature.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    for (std::uint32_t value : {side, side})
        for (int shift : {24, 16, 8, 0}) header.push_back(std::uint8_t(value >> shift));
    // Bit depth 8, palette colour type, then compression, filter and interlace methods all 0.
    header.insert(header.end(), {8, PNG_COLOR_TYPE_PALETTE, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", {200, 100, 50});
    // Each row is a filter byte (0, none) plus side index bytes: 16000 * 16001 = 256,016,000
    // zeros.
    put_chunk(png, "IDAT", zlib_of_zeros(std::uint64_t(side) * (side + 1)));
    put_chunk(png, "IEND", {});
    return png;
}

TEST(PictureStop, AStopDuringALargeDecodeEndsItWithinTheBound) {
    TempDir dir;
    const std::string path = dir.file("large.png");
    // 16000 * 16000 = 256,000,000 bytes at one byte a pixel.
    ASSERT_TRUE(write_file_bytes(path, large_palette_png(16000)));
    std::atomic<int> stop{0};
    PictureScratch scratch{};
    scratch.stop = &stop;
    std::chrono::steady_clock::time_point stopped_at{};
    // The stop comes once the reader holds its block of 244 MiB, that is
    // while it decodes the rows.
    allocation_meter_start();
    // Waits until 200 MiB (209,715,200 bytes) have been allocated at peak, or for 20 s, or for no
    // time when the meter is unavailable. It then waits 20 ms, or 200 ms without the meter, so the
    // stop lands inside the row loop.
    std::thread stopper([&] {
        const auto start = std::chrono::steady_clock::now();
        while (allocation_meter_available() && allocation_meter_peak_bytes() < (std::uint64_t(200) << 20) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(allocation_meter_available() ? 20 : 200));
        // Taken before the store, so the measured span includes the whole time from the stop to
        // the return.
        stopped_at = std::chrono::steady_clock::now();
        stop = 1;
    });
    ThumbnailResult result{};
    ThumbnailRefusal refusal = ThumbnailRefusal::NotAPicture;
    const int read = make_thumbnail(picture_path(path).c_str(), 128, 128, &result, nullptr, &scratch, 1, &refusal);
    const auto returned_at = std::chrono::steady_clock::now();
    // join makes stopped_at, written by the stopper thread, visible here before it is read.
    stopper.join();
    // Frees a bitmap from a read that was not stopped, so a failing run does not leak it.
    if (read && result.bitmap) DeleteObject(result.bitmap);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(refusal, ThumbnailRefusal::Stopped);
    const double after_stop_ms = std::chrono::duration<double, std::milli>(returned_at - stopped_at).count();
    std::printf("  returned %.1f ms after the stop\n", after_stop_ms);
    // The whole decode takes seconds; the stop is seen within a row or two.
    // The bound is loose for sanitizers, emulators and a busy machine.
    EXPECT_LT(after_stop_ms, 500.0);
    // The scratch is freed only after the thread is joined and the stop has been seen.
    picture_scratch_free(&scratch);
}

}  // namespace
