#include "pictures/gif_reader.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

#include "pictures/picture_budget.h"
#include "pictures/picture_scratch.h"

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

int read_from_stream(GifFileType* gif, GifByteType* bytes, int count) {
    return int(std::fread(bytes, 1, std::size_t(count), static_cast<std::FILE*>(gif->UserData)));
}

// The decoder and the memory a read holds, given back on every return.
struct GifRead {
    GifFileType* gif = nullptr;
    PictureScratch* scratch = nullptr;
    GifPixelType* indices = nullptr;  // one row of the frame
    void* block = nullptr;
    ~GifRead() {
        if (!scratch) std::free(indices);
        drop_picture_block(scratch, block);
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

// Reads records up to the first frame's descriptor; the transparent index
// of the graphic control block before it, or NO_TRANSPARENT_COLOR. 0 when
// the file has no frame or breaks off before one.
int find_first_frame(GifFileType* gif, int* transparent) {
    *transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return 0;
        if (record == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
        if (record == TERMINATE_RECORD_TYPE) return 0;
        if (record != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* extension = nullptr;
        if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) return 0;
        // A block's first byte is its length.
        GraphicsControlBlock control;
        if (code == GRAPHICS_EXT_FUNC_CODE && extension &&
            DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK) {
            *transparent = control.TransparentColor;
        }
        while (extension) {
            if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) return 0;
        }
    }
}

// Reads the first frame into a block from scratch when given, else a fresh
// GlobalAlloc block; null when refused.
void* read_gif_block(std::FILE* file, PictureScratch* scratch, std::size_t* block_bytes) {
    GifRead read;
    read.scratch = scratch;
    const std::uint64_t file_bytes = stream_bytes_left(file);
    int error = 0;
    read.gif = DGifOpen(file, read_from_stream, &error);
    if (!read.gif) return nullptr;
    GifFileType* gif = read.gif;
    int transparent = NO_TRANSPARENT_COLOR;
    if (!find_first_frame(gif, &transparent)) return nullptr;

    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* palette = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!palette || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return nullptr;
    const std::uint64_t right = std::uint64_t(frame.Left) + std::uint64_t(frame.Width);
    const std::uint64_t bottom = std::uint64_t(frame.Top) + std::uint64_t(frame.Height);
    const std::uint64_t width = right > std::uint64_t(gif->SWidth) ? right : std::uint64_t(gif->SWidth);
    const std::uint64_t height = bottom > std::uint64_t(gif->SHeight) ? bottom : std::uint64_t(gif->SHeight);
    const std::uint64_t pixel_bytes = width * height * 4;
    if (pixel_bytes > packed_dib_max_bytes || !within_budget(width * height, file_bytes, gif_pixels_per_byte, gif_free_pixels)) {
        return nullptr;
    }

    // The palette as pixels: transparent and missing entries black.
    std::uint32_t colors[256] = {};
    for (int i = 0; i < palette->ColorCount && i < 256; ++i) {
        const GifColorType& c = palette->Colors[i];
        colors[i] = std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    if (transparent >= 0 && transparent < 256) colors[transparent] = 0;

    *block_bytes = std::size_t(40 + pixel_bytes);
    read.block = take_picture_block(scratch, *block_bytes);
    const std::size_t frame_width = std::size_t(frame.Width);
    read.indices = static_cast<GifPixelType*>(scratch ? scratch_take(&scratch->rows, frame_width) : std::malloc(frame_width));
    if (!read.block || !read.indices) return nullptr;
    BYTE* pixels = static_cast<BYTE*>(read.block) + 40;
    const std::size_t stride = std::size_t(width) * 4;
    // What the frame does not paint is black; a frame that covers the screen
    // row by row paints every pixel unless the file breaks off.
    const bool covers = frame.Left == 0 && frame.Top == 0 && right == width && bottom == height && !frame.Interlace;
    if (!covers) std::memset(pixels, 0, std::size_t(pixel_bytes));

    // Interlaced frames come in four passes: every 8th row from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static const int kFirstRow[4] = {0, 4, 2, 1}, kRowStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    int rows_read = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int step = frame.Interlace ? kRowStep[pass] : 1;
        for (int y = frame.Interlace ? kFirstRow[pass] : 0; y < frame.Height; y += step) {
            const std::size_t row = std::size_t(height - 1 - (std::uint64_t(frame.Top) + std::uint64_t(y)));
            BYTE* target = pixels + row * stride + std::size_t(frame.Left) * 4;
            if (DGifGetLine(gif, read.indices, frame.Width) == GIF_ERROR) {
                if (rows_read == 0) return nullptr;
                // The rows not read yet stay black: those from here on, when
                // the frame came in order (the rest is already clear otherwise).
                if (covers) std::memset(pixels, 0, (row + 1) * stride);
                pass = passes;
                break;
            }
            ++rows_read;
            for (std::size_t x = 0; x < frame_width; ++x) std::memcpy(target + 4 * x, &colors[read.indices[x]], 4);
        }
    }

    packed_dib_write_32_bit_header(read.block, LONG(width), LONG(height), pixel_bytes);
    void* block = read.block;
    read.block = nullptr;
    return block;
}

}  // namespace

PackedDib read_gif(std::FILE* file) {
    std::size_t block_bytes = 0;
    return read_gif_block(file, nullptr, &block_bytes);
}

int read_gif_to_scratch(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    std::size_t block_bytes = 0;
    void* block = read_gif_block(file, scratch, &block_bytes);
    return whole_scratch_picture(block, block_bytes, picture);
}
