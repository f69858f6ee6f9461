// Scaling a 4000 x 3000 24-bit picture to thumbnail sizes: the resampler's
// passes against the plain one-pixel-at-a-time rules (tests/pictures), in
// the same run, and the 1:1 conversion alone. Also checks that both give the
// same pixels.
//
//   resampler_bench [repeats]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/pictures/resampler_reference.h"

namespace {

// The picture's size, used by the picture, the timed scale calls and the reference conversion
// alike, so every path works on the same 4000 x 3000 pixels.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth gradients with some noise, so the sums and blends see varied values.
PackedDib make_picture() {
    // The block is a 40-byte header followed by kHeight rows of packed_dib_row_bytes each, and
    // biSizeImage records that pixel part alone.
    const std::size_t row_bytes = std::size_t(packed_dib_row_bytes(kWidth, 24));
    const std::size_t image = row_bytes * kHeight;
    // GPTR hands back zero-filled memory; a null block makes main report that there is no memory
    // and stop.
    PackedDib packed = GlobalAlloc(GPTR, 40 + image);
    if (!packed) return nullptr;
    BITMAPINFOHEADER& header = *packed_dib_header(packed);
    header.biSize = 40;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = DWORD(image);
    BYTE* pixels = packed_dib_pixels(packed);
    // A fixed seed and the wrapping unsigned step noise * 1664525 + 1013904223 give the same
    // picture on every run; the shifts add 0 to 7, 0 to 7 and 0 to 15 to the three gradients.
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = pixels + std::size_t(y) * row_bytes;
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            row[3 * x] = BYTE(x * 255 / kWidth + (noise >> 29));
            row[3 * x + 1] = BYTE(y * 255 / kHeight + (noise >> 26 & 7));
            row[3 * x + 2] = BYTE((x + y) / 28 + (noise >> 20 & 15));
        }
    }
    return packed;
}

// Processor time rather than wall time: the machines this runs on are
// shared, and a preempted run says nothing about the code.
template <typename Work>
double best_milliseconds(int repeats, Work&& work) {
    // Starting far above any time, so the first run always replaces it.
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        std::clock_t start = std::clock();
        work();
        // Clock ticks to milliseconds: 250000 ticks at 1000000 a second give 250 ms.
        best = std::min(best, double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC);
    }
    return best;
}

// Copies as many bytes as the reference bitmap's pixels take as RGBQUADs, so the bitmap's bits are
// read as 32-bit pixels of its own width and height.
reference::Bitmap bitmap_pixels(HBITMAP bitmap) {
    DIBSECTION section{};
    GetObject(bitmap, sizeof section, &section);
    reference::Bitmap result = reference::make_bitmap(section.dsBm.bmWidth, section.dsBm.bmHeight);
    std::memcpy(result.pixels.data(), section.dsBm.bmBits, result.pixels.size() * sizeof(RGBQUAD));
    return result;
}

// Equal only when both sizes match and every pixel byte matches.
bool same_pixels(const reference::Bitmap& a, const reference::Bitmap& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(RGBQUAD)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing argument gives 7 runs; zero, a negative number or text gives 1.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    PackedDib picture = make_picture();
    if (!picture) {
        std::fprintf(stderr, "no memory for the picture\n");
        return 1;
    }
    // The plain passes run a third as often, at least once: 7 repeats give 2.
    std::printf("picture %d x %d, 24-bit; processor time, best of %d runs (plain: best of %d)\n", kWidth, kHeight, repeats,
                std::max(1, repeats / 3));

    // A 1:1 scale times the 24-to-32-bit conversion alone; each result is deleted so the runs
    // don't pile up bitmaps.
    const double convert = best_milliseconds(repeats, [&] {
        DeleteObject(scale_packed_dib(picture, kWidth, kHeight, kWidth, kHeight));
    });
    std::printf("1:1 conversion to 32 bits            %8.2f ms\n", convert);

    // Converted once through the reference, so the pass timings below leave the conversion out.
    const reference::Bitmap b0 = reference::convert(picture, kWidth, kHeight);
    int failures = 0;
    for (const auto& box : {std::pair{128, 96}, std::pair{256, 192}}) {
        const int tw = box.first, th = box.second;
        HBITMAP scaled = nullptr;
        // After the timing, scaled holds the last run's bitmap, which is compared against the
        // reference below.
        const double fast = best_milliseconds(repeats, [&] {
            DeleteObject(scaled);
            scaled = scale_packed_dib(picture, kWidth, kHeight, tw, th);
        });

        // The passes alone, on the converted picture, both ways.
        reference::Bitmap between = reference::make_bitmap(tw, kHeight);
        reference::Bitmap target = reference::make_bitmap(tw, th);
        const double fast_passes = best_milliseconds(repeats, [&] {
            // First the width is shrunk on every row into a tw x kHeight bitmap, then its height
            // is shrunk into the target.
            shrink_x(b0.pixels.data(), kWidth, kHeight, between.pixels.data(), tw);
            shrink_y(between.pixels.data(), tw, kHeight, target.pixels.data(), th);
        });
        reference::Bitmap expected;
        const double plain_passes = best_milliseconds(std::max(1, repeats / 3), [&] {
            expected = reference::scale(b0, tw, th);
        });
        // The measured conversion is added so the plain figure covers the same work as
        // scale_packed_dib.
        const double plain_total = convert + plain_passes;

        // Both the whole scale and the passes alone must match the reference, pixel for pixel.
        const bool same = same_pixels(bitmap_pixels(scaled), expected) && same_pixels(target, expected);
        // Any mismatch makes the program exit with 1.
        failures += !same;
        DeleteObject(scaled);
        std::printf("to %d x %d\n", tw, th);
        // The factor is how many times longer the plain way takes.
        std::printf("  scale_packed_dib (conversion + passes) %8.2f ms   plain: conversion + plain passes %8.2f ms   x%.1f\n",
                    fast, plain_total, plain_total / fast);
        std::printf("  passes alone on the converted picture  %8.2f ms   plain passes                     %8.2f ms   x%.1f\n",
                    fast_passes, plain_passes, plain_passes / fast_passes);
        std::printf("  pixels %s\n", same ? "identical" : "DIFFER");
    }
    GlobalFree(picture);
    return failures ? 1 : 0;
}
