// What the JPEG reader's full-size block costs: the reduced picture is written
// into the top-left corner of a zero-filled block of the picture's full size,
// so each decoded row lands on a page of its own that is touched for the
// first time. The loader no longer pays this: it reads into memory it keeps
// from picture to picture, holding only the decoded part. This program
// times, per picture size:
//   read      read_jpeg with a 128 x 128 box: the full-size block its
//             callers outside the loader receive
//   loader    the loader's read of the same file into kept memory, and the
//             page faults that read takes (after the first picture)
//   floor     libjpeg's 1/8 decode of the same file into one row buffer
//   block     a full-size zero-filled GlobalAlloc block, the corner written,
//             the block freed (the host's heap may hand back memory it has
//             to clear, where Windows maps fresh pages for large blocks)
//   alloc     the same without the corner write
//   pages     fresh zero pages from the system, the corner written, the
//             pages returned: what a large block costs on Windows
//   reused    the corner written into a block that is already mapped, then
//             cleared again so the block could be handed out once more
// and counts the page faults of "pages", so the first-touch cost can be told
// apart from the copying.
//
//   jpeg_corner_bench FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>

#include "pictures/jpeg_reader.h"
#include "pictures/picture_scratch.h"

#include "jpeg_floor_decode.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Full size and the size decoded at 1/8; false when the file is no JPEG.
bool decode_floor(const char* path, bool decode, int* width, int* height, int* out_width, int* out_height) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    jpeg_decompress_struct decoder{};
    FloorErrorManager error;
    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = floor_error_exit<false>;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);
    set_floor_parameters(&decoder);
    jpeg_start_decompress(&decoder);
    *width = int(decoder.image_width);
    *height = int(decoder.image_height);
    *out_width = int(decoder.output_width);
    *out_height = int(decoder.output_height);
    if (decode) {
        JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                                      decoder.output_width * decoder.output_components, 1);
        while (decoder.output_scanline < decoder.output_height) jpeg_read_scanlines(&decoder, row, 1);
        jpeg_finish_decompress(&decoder);
    }
    jpeg_destroy_decompress(&decoder);
    std::fclose(file);
    return true;
}

void write_corner(BYTE* pixels, int width, int height, int out_width, int out_height) {
    std::size_t stride = std::size_t(width) * 4;
    for (int k = 0; k < out_height; ++k) {
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(pixels + stride * (height - 1 - k));
        for (int i = 0; i < out_width; ++i) row[i] = 0x00808080u + std::uint32_t(i + k);
    }
}

void clear_corner(BYTE* pixels, int width, int height, int out_width, int out_height) {
    std::size_t stride = std::size_t(width) * 4;
    for (int k = 0; k < out_height; ++k) std::memset(pixels + stride * (height - 1 - k), 0, std::size_t(out_width) * 4);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
    std::vector<double> read, loader, floor, block, alloc, pages, reused;
    std::vector<double> faults, loader_faults;
};

}  // namespace

int main(int argc, char** argv) {
    constexpr int rounds = 5;
    std::map<std::pair<int, int>, Figures> by_size;
    PictureScratch scratch{};
    for (int i = 1; i < argc; ++i) {
        int width = 0, height = 0, out_width = 0, out_height = 0;
        if (!decode_floor(argv[i], false, &width, &height, &out_width, &out_height)) continue;
        Figures& figures = by_size[{width, height}];
        SIZE_T block_bytes = 40 + SIZE_T(width) * 4 * height;
        PackedDib kept = GlobalAlloc(GPTR, block_bytes);
        write_corner(static_cast<BYTE*>(kept) + 40, width, height, out_width, out_height);  // maps its pages
        clear_corner(static_cast<BYTE*>(kept) + 40, width, height, out_width, out_height);
        for (int round = 0; round < rounds; ++round) {
            auto start = Clock::now();
            std::FILE* file = std::fopen(argv[i], "rb");
            int factor = 0;
            PackedDib block = read_jpeg(file, 128, 128, &factor);
            std::fclose(file);
            GlobalFree(block);
            figures.read.push_back(ms_since(start));

            long faults = minor_faults();
            start = Clock::now();
            file = std::fopen(argv[i], "rb");
            ScratchPicture picture{};
            read_jpeg_to_scratch(file, 128, 128, &scratch, &picture);
            std::fclose(file);
            figures.loader.push_back(ms_since(start));
            if (round > 0) figures.loader_faults.push_back(double(minor_faults() - faults));

            start = Clock::now();
            decode_floor(argv[i], true, &width, &height, &out_width, &out_height);
            figures.floor.push_back(ms_since(start));

            start = Clock::now();
            block = GlobalAlloc(GPTR, block_bytes);
            write_corner(static_cast<BYTE*>(block) + 40, width, height, out_width, out_height);
            GlobalFree(block);
            figures.block.push_back(ms_since(start));

            faults = minor_faults();
            start = Clock::now();
            void* mapped = mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            write_corner(static_cast<BYTE*>(mapped) + 40, width, height, out_width, out_height);
            munmap(mapped, block_bytes);
            figures.pages.push_back(ms_since(start));
            figures.faults.push_back(double(minor_faults() - faults));

            start = Clock::now();
            block = GlobalAlloc(GPTR, block_bytes);
            static_cast<volatile BYTE*>(block)[0] = 0;
            GlobalFree(block);
            figures.alloc.push_back(ms_since(start));

            start = Clock::now();
            write_corner(static_cast<BYTE*>(kept) + 40, width, height, out_width, out_height);
            clear_corner(static_cast<BYTE*>(kept) + 40, width, height, out_width, out_height);
            figures.reused.push_back(ms_since(start));
        }
        GlobalFree(kept);
    }
    picture_scratch_free(&scratch);
    std::printf("JPEG block cost per picture (medians, ms; 128 x 128 box, decoded at 1/8):\n");
    std::printf("%-11s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "picture", "read", "loader", "floor",
                "read/fl", "ldr/fl", "ldr flt", "block", "alloc", "pages", "faults", "us/fault", "reused");
    for (const auto& [size, f] : by_size) {
        double pages = median(f.pages), reused = median(f.reused), faults = median(f.faults);
        double first_touch = pages - reused / 2;  // reused counts the write and the clear
        std::printf("%5dx%-5d %8.2f %8.2f %8.2f %8.3f %8.3f %8.0f %8.2f %8.2f %8.2f %8.0f %8.2f %8.2f\n", size.first,
                    size.second, median(f.read), median(f.loader), median(f.floor), median(f.read) / median(f.floor),
                    median(f.loader) / median(f.floor), median(f.loader_faults), median(f.block), median(f.alloc), pages,
                    faults, faults > 0 ? 1000 * first_touch / faults : 0.0, reused);
    }
    return 0;
}
