#include "pictures/gif_reader.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

#include "pictures/frame_placement.h"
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
// GlobalAlloc block: the screen, or with a box and a frame that is a small
// part of a vast screen, the screen fitted into the box with the frame at
// its place. 0 when refused or stopped.
int read_gif_picture(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                     ScratchPicture* picture) {
    GifRead read;
    read.scratch = scratch;
    int error = 0;
    read.gif = DGifOpen(file, read_from_stream, &error);
    if (!read.gif) return 0;
    GifFileType* gif = read.gif;
    int transparent = NO_TRANSPARENT_COLOR;
    if (!find_first_frame(gif, &transparent)) return 0;

    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* palette = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!palette || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return 0;
    const std::uint64_t right = std::uint64_t(frame.Left) + std::uint64_t(frame.Width);
    const std::uint64_t bottom = std::uint64_t(frame.Top) + std::uint64_t(frame.Height);
    const std::uint64_t width = right > std::uint64_t(gif->SWidth) ? right : std::uint64_t(gif->SWidth);
    const std::uint64_t height = bottom > std::uint64_t(gif->SHeight) ? bottom : std::uint64_t(gif->SHeight);
    // Comments, other extensions and later frames carry nothing of this one;
    // a screen any file may have needs no look at the frame's data.
    if (width * height > gif_free_pixels &&
        !within_budget(width * height, gif_frame_data_bytes(file), gif_pixels_per_byte, gif_free_pixels)) {
        return 0;
    }
    const int placed = frame_is_placed(width, height, std::uint64_t(frame.Width), std::uint64_t(frame.Height),
                                       box_width, box_height) && scratch;
    // The block: the screen, or the frame alone when it is placed.
    const std::uint64_t block_width = placed ? std::uint64_t(frame.Width) : width;
    const std::uint64_t block_height = placed ? std::uint64_t(frame.Height) : height;
    const std::uint64_t left = placed ? 0 : std::uint64_t(frame.Left);
    const std::uint64_t top = placed ? 0 : std::uint64_t(frame.Top);
    const std::uint64_t pixel_bytes = block_width * block_height * 4;
    if (pixel_bytes > packed_dib_max_bytes) return 0;

    // The palette as pixels: transparent and missing entries black.
    std::uint32_t colors[256] = {};
    for (int i = 0; i < palette->ColorCount && i < 256; ++i) {
        const GifColorType& c = palette->Colors[i];
        colors[i] = std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    if (transparent >= 0 && transparent < 256) colors[transparent] = 0;

    const std::size_t block_bytes = std::size_t(40 + pixel_bytes);
    read.block = take_picture_block(scratch, block_bytes);
    const std::size_t frame_width = std::size_t(frame.Width);
    read.indices = static_cast<GifPixelType*>(scratch ? scratch_take(&scratch->rows, frame_width) : std::malloc(frame_width));
    if (!read.block || !read.indices) return 0;
    BYTE* pixels = static_cast<BYTE*>(read.block) + 40;
    const std::size_t stride = std::size_t(block_width) * 4;
    // What the frame does not paint is black; a frame that covers the block
    // row by row paints every pixel unless the file breaks off.
    const bool covers = left == 0 && top == 0 && left + std::uint64_t(frame.Width) == block_width &&
                        top + std::uint64_t(frame.Height) == block_height && !frame.Interlace;
    if (!covers) std::memset(pixels, 0, std::size_t(pixel_bytes));

    // Interlaced frames come in four passes: every 8th row from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static const int kFirstRow[4] = {0, 4, 2, 1}, kRowStep[4] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    int rows_read = 0;
    for (int pass = 0; pass < passes; ++pass) {
        const int step = frame.Interlace ? kRowStep[pass] : 1;
        for (int y = frame.Interlace ? kFirstRow[pass] : 0; y < frame.Height; y += step) {
            if (scratch_stopped(scratch)) return 0;
            const std::size_t row = std::size_t(block_height - 1 - (top + std::uint64_t(y)));
            BYTE* target = pixels + row * stride + std::size_t(left) * 4;
            if (DGifGetLine(gif, read.indices, frame.Width) == GIF_ERROR) {
                if (rows_read == 0) return 0;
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

    packed_dib_write_32_bit_header(read.block, LONG(block_width), LONG(block_height), pixel_bytes);
    if (placed) {
        const FramePlace place{frame.Left, frame.Top, int(width), int(height)};
        return place_frame_in_fitted_canvas(read.block, block_bytes, frame.Width, frame.Height, place, box_width,
                                            box_height, scratch, picture);
    }
    *picture = ScratchPicture{read.block, block_bytes, LONG(width), LONG(height)};
    read.block = nullptr;
    return 1;
}

}  // namespace

PackedDib read_gif(std::FILE* file) {
    ScratchPicture picture{};
    return read_gif_picture(file, 0, 0, nullptr, &picture) ? picture.block : nullptr;
}

int read_gif_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                        ScratchPicture* picture) {
    return read_gif_picture(file, box_width, box_height, scratch, picture);
}
