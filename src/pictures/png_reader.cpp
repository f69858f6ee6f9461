#include "pictures/png_reader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "pictures/over_black.h"
#include "pictures/picture_budget.h"
#include "pictures/picture_scratch.h"

namespace {

constexpr double screen_gamma = 2.2;  // display exponent 2.2 times lookup-table exponent 1.0

void store_palette_row(const png_byte* source, BYTE* dest, png_uint_32 width, int bit_depth) {
    if (bit_depth != 2) {
        std::memcpy(dest, source, (std::size_t(width) * bit_depth + 7) / 8);
        return;
    }
    // DIBs have no 2-bit form: each index becomes a 4-bit one.
    for (png_uint_32 i = 0; i < width; ++i) {
        unsigned index = (source[i / 4] >> (6 - 2 * (i % 4))) & 3u;
        dest[i / 2] |= BYTE(i % 2 ? index : index << 4);
    }
}

void store_gray_row(const png_byte* source, BYTE* dest, png_uint_32 width) {
    for (png_uint_32 i = 0; i < width; ++i, dest += 3) {
        dest[0] = dest[1] = dest[2] = source[i];
    }
}

void store_gray_alpha_row(const png_byte* source, BYTE* dest, png_uint_32 width) {
    for (png_uint_32 i = 0; i < width; ++i, source += 2, dest += 3) {
        dest[0] = dest[1] = dest[2] = over_black(source[0], source[1]);
    }
}

void store_rgb_row(const png_byte* source, BYTE* dest, png_uint_32 width) {
    for (png_uint_32 i = 0; i < width; ++i, source += 3, dest += 3) {
        dest[0] = source[2];
        dest[1] = source[1];
        dest[2] = source[0];
    }
}

// Red, green, blue in place to blue, green, red.
void swap_red_and_blue(BYTE* row, png_uint_32 width) {
    for (png_uint_32 i = 0; i < width; ++i, row += 3) {
        BYTE red = row[0];
        row[0] = row[2];
        row[2] = red;
    }
}

void store_rgba_row(const png_byte* source, BYTE* dest, png_uint_32 width) {
    for (png_uint_32 i = 0; i < width; ++i, source += 4, dest += 3) {
        unsigned alpha = source[3];
        dest[0] = over_black(source[2], alpha);
        dest[1] = over_black(source[1], alpha);
        dest[2] = over_black(source[0], alpha);
    }
}

void store_converted_row(const png_byte* source, BYTE* dest, png_uint_32 width, int color_type, int bit_depth) {
    switch (color_type) {
    case PNG_COLOR_TYPE_PALETTE: store_palette_row(source, dest, width, bit_depth); break;
    case PNG_COLOR_TYPE_GRAY: store_gray_row(source, dest, width); break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: store_gray_alpha_row(source, dest, width); break;
    case PNG_COLOR_TYPE_RGB: store_rgb_row(source, dest, width); break;
    default: store_rgba_row(source, dest, width); break;
    }
}

// The channel count libpng must report after our transforms for each colour
// type; anything else is refused rather than read past a row.
int expected_channels(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
    }
}

// What libpng needs between its jump point and the caller's return. It
// lives in read_png's frame while decode_png holds the jump point, so what
// decode_png stores here survives a jump.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureScratch* scratch = nullptr;  // where the block and row memory come from, if given
    png_byte* rows = nullptr;
    png_bytep* row_pointers = nullptr;
    void* block = nullptr;
    std::size_t block_bytes = 0;
    std::uint64_t file_bytes = 0;
    BITMAPINFOHEADER header{};  // filled in once the size is known
    png_colorp palette = nullptr;
    int image_complete = 0;  // every row is in the block
};

void release(PngRead& read) {
    std::free(read.row_pointers);
    if (!read.scratch) std::free(read.rows);
    drop_picture_block(read.scratch, read.block);
    read.row_pointers = nullptr;
    read.rows = nullptr;
    read.block = nullptr;
    png_destroy_read_struct(&read.png, read.info ? &read.info : nullptr, nullptr);
}

[[noreturn]] void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void on_png_warning(png_structp, png_const_charp) {}

// libpng calls this after every row (of every pass): a stop ends the decode
// there, through the error exit.
void on_png_row(png_structp png, png_uint_32, int) {
    const auto* read = static_cast<const PngRead*>(png_get_error_ptr(png));
    if (scratch_stopped(read->scratch)) png_error(png, "stopped");
}

// Decodes the rows into read->block; 0 when the picture is refused or libpng
// fails (which jumps back here).
int decode_png(PngRead* read) {
    if (setjmp(png_jmpbuf(read->png))) return 0;

    png_read_info(read->png, read->info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    png_get_IHDR(read->png, read->info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
    int palette_entries = 0;
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        png_get_PLTE(read->png, read->info, &read->palette, &palette_entries);
        if (!read->palette || palette_entries <= 0) return 0;
    }

    if (bit_depth == 16) png_set_strip_16(read->png);
    // Gray of 1, 2 and 4 bits becomes 8-bit samples, so every gray picture
    // takes the one 24-bit path.
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(read->png);
    double file_gamma = 0;
    if (png_get_gAMA(read->png, read->info, &file_gamma)) png_set_gamma(read->png, screen_gamma, file_gamma);
    png_set_interlace_handling(read->png);
    png_read_update_info(read->png, read->info);
    std::size_t row_bytes = png_get_rowbytes(read->png, read->info);
    int channels = png_get_channels(read->png, read->info);

    int palette_depth = bit_depth == 2 ? 4 : bit_depth;
    int bit_count = color_type == PNG_COLOR_TYPE_PALETTE ? palette_depth : 24;
    std::uint64_t min_row_bytes = color_type == PNG_COLOR_TYPE_PALETTE
                                      ? (std::uint64_t(width) * bit_depth + 7) / 8
                                      : std::uint64_t(width) * channels;
    std::uint64_t dib_stride = (std::uint64_t(width) * bit_count + 31) / 32 * 4;
    std::uint64_t image_bytes = dib_stride * height;
    std::uint64_t row_memory = std::uint64_t(row_bytes) * height;
    std::uint64_t pointer_bytes = std::uint64_t(height) * sizeof(png_bytep);
    DWORD colors = color_type == PNG_COLOR_TYPE_PALETTE ? DWORD(palette_entries) : 0;
    if (channels != expected_channels(color_type) || row_bytes < min_row_bytes || image_bytes > packed_dib_max_bytes ||
        row_memory > 2 * packed_dib_max_bytes || pointer_bytes > packed_dib_max_bytes ||
        !within_budget(image_bytes, read->file_bytes, png_bytes_per_byte, png_free_block_bytes)) {
        return 0;
    }

    // The block, zero-filled. RGB and palette rows (but for 2-bit palettes)
    // already have their final size, so libpng decodes them straight into
    // it; the others go through row memory and are converted. A picture that
    // is not interlaced is read row by row, so each row is finished while it
    // is still in the cache; an interlaced one needs all its rows at once.
    SIZE_T block_bytes = SIZE_T(40 + 4 * std::uint64_t(colors) + image_bytes);
    read->block = take_picture_block(read->scratch, block_bytes);
    if (!read->block) return 0;
    read->block_bytes = block_bytes;
    BITMAPINFOHEADER& header = read->header;
    header.biSize = 40;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = WORD(bit_count);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(image_bytes);
    header.biClrUsed = colors;
    BYTE* pixels = static_cast<BYTE*>(read->block) + 40 + 4 * std::size_t(colors);
    bool direct = (color_type == PNG_COLOR_TYPE_RGB || (color_type == PNG_COLOR_TYPE_PALETTE && bit_depth != 2)) &&
                  row_bytes <= dib_stride;
    bool interlaced = png_get_interlace_type(read->png, read->info) != PNG_INTERLACE_NONE;
    if (!direct) {
        std::size_t memory = std::size_t(interlaced ? row_memory : row_bytes);
        read->rows = static_cast<png_byte*>(read->scratch ? scratch_take(&read->scratch->rows, memory)
                                                          : std::malloc(memory ? memory : 1));
    }
    if (interlaced) read->row_pointers = static_cast<png_bytep*>(std::malloc(std::size_t(pointer_bytes)));
    if ((!direct && !read->rows) || (interlaced && !read->row_pointers)) return 0;
    auto block_row = [&](png_uint_32 r) { return pixels + std::size_t(height - 1 - r) * dib_stride; };
    // What a row's writing leaves out, up to the DIB's row filler, is
    // cleared, so a reused block shows nothing of the last picture (and
    // 2-bit indices are ORed into a cleared row).
    const std::size_t written = direct                                   ? row_bytes
                                : color_type == PNG_COLOR_TYPE_PALETTE ? 0
                                                                         : 3 * std::size_t(width);
    auto clear_rest = [&](png_uint_32 r) { std::memset(block_row(r) + written, 0, std::size_t(dib_stride) - written); };
    auto finish_row = [&](const png_byte* source, png_uint_32 r) {
        if (!direct) {
            store_converted_row(source, block_row(r), width, color_type, bit_depth);
        } else if (color_type == PNG_COLOR_TYPE_RGB) {
            swap_red_and_blue(block_row(r), width);
        }
    };
    // libpng keeps the unused bits of a row's last byte as it finds them, and
    // those bits reach the block: row memory starts them at 0 as the block does.
    if (!interlaced) {
        for (png_uint_32 r = 0; r < height; ++r) {
            png_byte* row = direct ? block_row(r) : read->rows;
            clear_rest(r);
            if (!direct && row_bytes) row[row_bytes - 1] = 0;
            png_read_row(read->png, row, nullptr);
            finish_row(row, r);
        }
    } else {
        for (png_uint_32 r = 0; r < height; ++r) {
            read->row_pointers[r] = direct ? block_row(r) : read->rows + std::size_t(r) * row_bytes;
            clear_rest(r);
            if (!direct && row_bytes) read->row_pointers[r][row_bytes - 1] = 0;
        }
        png_read_image(read->png, read->row_pointers);
        for (png_uint_32 r = 0; r < height; ++r) finish_row(read->row_pointers[r], r);
    }
    read->image_complete = 1;
    png_read_end(read->png, nullptr);
    return 1;
}

// Reads the picture into a block from scratch when given, else a fresh
// GlobalAlloc block; null when refused.
void* read_png_block(std::FILE* file, PictureScratch* scratch, std::size_t* block_bytes) {
    png_byte signature[8] = {};
    PngRead read;
    read.scratch = scratch;
    read.file_bytes = stream_bytes_left(file);
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return nullptr;

    // Errors jump back without a word: libpng's own messages would reach
    // standard error for every damaged file.
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, on_png_error, on_png_warning);
    if (!read.png) return nullptr;
    read.info = png_create_info_struct(read.png);
    if (!read.info) {
        release(read);
        return nullptr;
    }
    png_init_io(read.png, file);
    png_set_sig_bytes(read.png, 8);
    if (scratch && scratch->stop) png_set_read_status_fn(read.png, on_png_row);
    // Chunks that nothing here reads are skipped unread: a text, scale or
    // palette-suggestion chunk may claim hundreds of megabytes.
    static const png_byte kNeverRead[] = "sCAL\0sPLT\0tEXt\0zTXt\0iTXt\0pCAL\0eXIf";
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, kNeverRead, 7);
    // A missing or damaged trailer after the last row (no IEND, a broken
    // chunk) takes nothing from the picture, as with JPEG and BMP files cut short.
    if (!decode_png(&read) && !read.image_complete) {
        release(read);
        return nullptr;
    }

    void* block = read.block;
    *block_bytes = read.block_bytes;
    *packed_dib_header(block) = read.header;
    RGBQUAD* table = packed_dib_colors(block);
    for (DWORD j = 0; j < read.header.biClrUsed; ++j) {
        table[j] = RGBQUAD{read.palette[j].blue, read.palette[j].green, read.palette[j].red, 0};
    }
    read.block = nullptr;
    release(read);
    return block;
}

}  // namespace

PackedDib read_png(std::FILE* file) {
    std::size_t block_bytes = 0;
    return read_png_block(file, nullptr, &block_bytes);
}

int read_png_to_scratch(std::FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    std::size_t block_bytes = 0;
    void* block = read_png_block(file, scratch, &block_bytes);
    return whole_scratch_picture(block, block_bytes, picture);
}
