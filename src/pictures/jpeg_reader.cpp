#include "pictures/jpeg_reader.h"

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "pictures/picture_budget.h"

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

// libjpeg's error manager followed by our jump point, so that the error exit
// finds the jump buffer from the manager's address.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void on_jpeg_error(j_common_ptr decoder) {
    (*decoder->err->output_message)(decoder);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(decoder->err)->jump, 1);
}

// Every progressive scan is a pass over the whole picture, and the JPEG
// standard sets no limit on their number: a small file of thousands of scans
// would take seconds. libjpeg calls this at least once a scan while it reads
// the scans in jpeg_start_decompress.
void limit_scans(j_common_ptr common) {
    auto decoder = reinterpret_cast<j_decompress_ptr>(common);
    if (decoder->input_scan_number > jpeg_max_scans) {
        decoder->err->msg_code = JERR_NOTIMPL;
        (*decoder->err->error_exit)(common);
    }
}

// Strict comparisons: a picture exactly 8 times the box is reduced by 4, so
// the decoded picture is never smaller than the box.
int choose_reduction_factor(JDIMENSION image_width, JDIMENSION image_height, int box_width, int box_height) {
    if (box_width == 0 || box_height == 0) return 1;
    double quotient = image_height > image_width ? double(image_height) / box_height
                                                 : double(image_width) / box_width;
    if (quotient > 8) return 8;
    if (quotient > 4) return 4;
    if (quotient > 2) return 2;
    return 1;
}

// Decoded scanline k goes to memory row image_height - 1 - k: the block is
// bottom-up and the decoded picture sits in its top-left corner.
BYTE* row_for_scanline(j_decompress_ptr decoder, BYTE* pixels, std::size_t stride) {
    return pixels + stride * (decoder->image_height - 1 - decoder->output_scanline);
}

void store_gray_rows(j_decompress_ptr decoder, JSAMPARRAY row, BYTE* pixels, std::size_t stride,
                     JDIMENSION samples) {
    while (decoder->output_scanline < decoder->output_height) {
        BYTE* dest = row_for_scanline(decoder, pixels, stride);
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return;
        const JSAMPLE* source = row[0];
        for (JDIMENSION i = 0; i < samples; ++i) {
            std::uint32_t gray = source[i];
            std::uint32_t pixel = gray << 16 | gray << 8 | gray;
            std::memcpy(dest + 4 * std::size_t(i), &pixel, 4);
        }
    }
}

void store_rgb_rows(j_decompress_ptr decoder, JSAMPARRAY row, BYTE* pixels, std::size_t stride,
                    JDIMENSION samples) {
    JDIMENSION width = samples / 3;
    while (decoder->output_scanline < decoder->output_height) {
        BYTE* dest = row_for_scanline(decoder, pixels, stride);
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return;
        const JSAMPLE* source = row[0];
        for (JDIMENSION i = 0; i < width; ++i, source += 3) {
            // Red, green, blue in; blue, green, red, 0 out.
            std::uint32_t pixel = std::uint32_t(source[0]) << 16 | std::uint32_t(source[1]) << 8 | source[2];
            std::memcpy(dest + 4 * std::size_t(i), &pixel, 4);
        }
    }
}

// value x ink / 255, rounded to nearest.
inline std::uint32_t times_ink(std::uint32_t value, std::uint32_t ink) {
    std::uint32_t t = value * ink + 128;
    return (t + (t >> 8)) >> 8;
}

// CMYK, and YCCK, which libjpeg turns into CMYK. Files with Adobe's marker
// (Photoshop's, and most others) store the inks inverted, 255 for none; the
// rest store them plainly.
void store_cmyk_rows(j_decompress_ptr decoder, JSAMPARRAY row, BYTE* pixels, std::size_t stride,
                     JDIMENSION samples) {
    const JDIMENSION width = samples / 4;
    const std::uint32_t flip = decoder->saw_Adobe_marker ? 0 : 255;
    while (decoder->output_scanline < decoder->output_height) {
        BYTE* dest = row_for_scanline(decoder, pixels, stride);
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return;
        const JSAMPLE* source = row[0];
        for (JDIMENSION i = 0; i < width; ++i, source += 4) {
            // With inverted inks each sample is already the light its ink lets through.
            const std::uint32_t k = source[3] ^ flip;
            std::uint32_t pixel = times_ink(source[0] ^ flip, k) << 16 | times_ink(source[1] ^ flip, k) << 8 |
                                  times_ink(source[2] ^ flip, k);
            std::memcpy(dest + 4 * std::size_t(i), &pixel, 4);
        }
    }
}

// The pixel area, image_width x 4 x image_height bytes, or 0 above the
// largest block Korvane makes (a crafted header can claim 65500 x 65500
// pixels, whose size wraps in 32-bit arithmetic).
std::uint64_t pixel_area_size(JDIMENSION image_width, JDIMENSION image_height) {
    std::uint64_t bytes = std::uint64_t(image_width) * 4u * image_height;
    return bytes <= packed_dib_max_bytes ? bytes : 0;
}

}  // namespace

PackedDib read_jpeg(std::FILE* file, int box_width, int box_height, int* reduction_factor) {
    *reduction_factor = 1;
    const std::uint64_t file_bytes = stream_bytes_left(file);
    jpeg_decompress_struct decoder{};
    JpegErrorManager error;
    PackedDib volatile block = nullptr;

    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = on_jpeg_error;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        if (block) GlobalFree(block);
        *reduction_factor = 1;
        return nullptr;
    }

    jpeg_create_decompress(&decoder);
    // Without a backing store, libjpeg fails when a picture needs more.
    decoder.mem->max_memory_to_use = jpeg_max_memory;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limit_scans;
    decoder.progress = &progress;
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);

    std::uint64_t image_bytes = pixel_area_size(decoder.image_width, decoder.image_height);
    const std::uint64_t image_pixels = std::uint64_t(decoder.image_width) * decoder.image_height;
    if (image_bytes == 0 || !within_budget(image_pixels, file_bytes, jpeg_pixels_per_byte, jpeg_free_pixels)) {
        jpeg_destroy_decompress(&decoder);
        return nullptr;
    }
    int factor = choose_reduction_factor(decoder.image_width, decoder.image_height, box_width, box_height);

    decoder.scale_num = 1;
    decoder.scale_denom = factor;
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = TRUE;
    decoder.do_block_smoothing = FALSE;
    jpeg_start_decompress(&decoder);

    JDIMENSION samples = decoder.output_width * decoder.output_components;
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE, samples, 1);

    // Zero-filled and never cleared by us: the pages outside the decoded
    // corner are never touched, so a full-size block costs little memory.
    block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(40 + image_bytes));
    if (!block) {
        jpeg_destroy_decompress(&decoder);
        return nullptr;
    }
    BYTE* pixels = static_cast<BYTE*>(block) + 40;
    std::size_t stride = std::size_t(decoder.image_width) * 4;
    if (decoder.out_color_space == JCS_GRAYSCALE) {
        store_gray_rows(&decoder, row, pixels, stride, samples);
    } else if (decoder.out_color_space == JCS_RGB) {
        store_rgb_rows(&decoder, row, pixels, stride, samples);
    } else if (decoder.out_color_space == JCS_CMYK && decoder.output_components == 4) {
        store_cmyk_rows(&decoder, row, pixels, stride, samples);
    }
    // Any other colour space read no rows: finishing then fails through the
    // error exit.
    jpeg_finish_decompress(&decoder);

    BITMAPINFOHEADER* header = packed_dib_header(block);
    header->biSize = 40;
    header->biWidth = LONG(decoder.image_width);
    header->biHeight = LONG(decoder.image_height);
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    header->biSizeImage = DWORD(image_bytes);
    jpeg_destroy_decompress(&decoder);

    *reduction_factor = factor;
    return block;
}
