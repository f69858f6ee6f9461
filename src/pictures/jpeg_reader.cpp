#include "pictures/jpeg_reader.h"

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "pictures/picture_budget.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"
#include "pictures/resampler.h"

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace {

// libjpeg's error manager followed by our jump point, so that the error exit
// finds the jump buffer from the manager's address.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void on_jpeg_error(j_common_ptr decoder) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(decoder->err)->jump, 1);
}

// libjpeg's progress hook and what it watches: the scan count, and the
// thread's stop.
struct JpegProgress {
    jpeg_progress_mgr manager;
    const PictureScratch* scratch;
};

// Every progressive scan is a pass over the whole picture, and the JPEG
// standard sets no limit on their number: a small file of thousands of scans
// would take seconds. libjpeg calls this at least once a scan while it reads
// the scans in jpeg_start_decompress, and once for every scanline read, so a
// stop ends the decode within a row.
void watch_progress(j_common_ptr common) {
    auto decoder = reinterpret_cast<j_decompress_ptr>(common);
    const auto* progress = reinterpret_cast<const JpegProgress*>(decoder->progress);
    if (decoder->input_scan_number > jpeg_max_scans || scratch_stopped(progress->scratch)) {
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

// The part of the picture decoded at scale/8 that the scaler reads: the
// whole decoded pixels only, a last partial one left out, no side of 0.
JDIMENSION eighths_part(JDIMENSION side, int eighths) {
    const std::uint64_t part = std::uint64_t(side) * std::uint64_t(eighths) / 8u;
    return part ? JDIMENSION(part) : side ? 1 : 0;
}

// The smallest scale of M/8 (libjpeg decodes at any) whose part is no
// smaller than the fitted size on either side, so the scaler only reduces.
int choose_eighths(JDIMENSION image_width, JDIMENSION image_height, ThumbnailSize fitted) {
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (eighths_part(image_width, eighths) >= JDIMENSION(fitted.width) &&
            eighths_part(image_height, eighths) >= JDIMENSION(fitted.height))
            return eighths;
    }
    return 8;
}

// Where the decoded scanlines go: scanline k (0 = top) to memory row
// rows - 1 - k of a bottom-up block, its first `columns` pixels. Scanlines
// from `rows` on are decoded and passed over.
struct ScanlineTarget {
    BYTE* pixels;
    std::size_t stride;
    JDIMENSION columns;
    JDIMENSION rows;
};

void gray_to_pixels(const JSAMPLE* source, BYTE* dest, JDIMENSION count) {
    for (JDIMENSION i = 0; i < count; ++i) {
        std::uint32_t gray = source[i];
        std::uint32_t pixel = gray << 16 | gray << 8 | gray;
        std::memcpy(dest + 4 * std::size_t(i), &pixel, 4);
    }
}

void rgb_to_pixels(const JSAMPLE* source, BYTE* dest, JDIMENSION count) {
    for (JDIMENSION i = 0; i < count; ++i, source += 3) {
        // Red, green, blue in; blue, green, red, 0 out.
        std::uint32_t pixel = std::uint32_t(source[0]) << 16 | std::uint32_t(source[1]) << 8 | source[2];
        std::memcpy(dest + 4 * std::size_t(i), &pixel, 4);
    }
}

// value x ink / 255, rounded to nearest.
inline std::uint32_t times_ink(std::uint32_t value, std::uint32_t ink) {
    std::uint32_t t = value * ink + 128;
    return (t + (t >> 8)) >> 8;
}

// CMYK, and YCCK, which libjpeg turns into CMYK. Files with Adobe's marker
// (Photoshop's, and most others) store the inks inverted, 255 for none; the
// rest store them plainly, which `flip` (255) turns round.
void cmyk_to_pixels(const JSAMPLE* source, BYTE* dest, JDIMENSION count, std::uint32_t flip) {
    for (JDIMENSION i = 0; i < count; ++i, source += 4) {
        // With inverted inks each sample is already the light its ink lets through.
        const std::uint32_t k = source[3] ^ flip;
        std::uint32_t pixel = times_ink(source[0] ^ flip, k) << 16 | times_ink(source[1] ^ flip, k) << 8 |
                              times_ink(source[2] ^ flip, k);
        std::memcpy(dest + 4 * std::size_t(i), &pixel, 4);
    }
}

// Reads every scanline, storing those the target takes. Any colour space
// other than gray, RGB and four-channel CMYK reads no rows: finishing then
// fails through the error exit.
void store_scanlines(j_decompress_ptr decoder, JSAMPARRAY row, const ScanlineTarget& target) {
    const J_COLOR_SPACE space = decoder->out_color_space;
    if (space != JCS_GRAYSCALE && space != JCS_RGB && !(space == JCS_CMYK && decoder->output_components == 4)) return;
    const std::uint32_t flip = decoder->saw_Adobe_marker ? 0 : 255;
    while (decoder->output_scanline < decoder->output_height) {
        const JDIMENSION scanline = decoder->output_scanline;
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return;
        if (scanline >= target.rows) continue;
        BYTE* dest = target.pixels + target.stride * (target.rows - 1 - scanline);
        if (space == JCS_GRAYSCALE) {
            gray_to_pixels(row[0], dest, target.columns);
        } else if (space == JCS_RGB) {
            rgb_to_pixels(row[0], dest, target.columns);
        } else {
            cmyk_to_pixels(row[0], dest, target.columns, flip);
        }
    }
}

// Scanlines that libjpeg already delivers as blue, green, red and a fourth
// byte (which the scaler drops), decoded straight into the block's rows
// where a row holds the whole scanline.
void read_scanlines_into(j_decompress_ptr decoder, JSAMPARRAY row, const ScanlineTarget& target) {
    while (decoder->output_scanline < decoder->output_height) {
        const JDIMENSION scanline = decoder->output_scanline;
        BYTE* dest = scanline < target.rows ? target.pixels + target.stride * (target.rows - 1 - scanline) : nullptr;
        if (dest && decoder->output_width == target.columns) {
            JSAMPROW into = dest;
            if (jpeg_read_scanlines(decoder, &into, 1) != 1) return;
            continue;
        }
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return;
        if (dest) std::memcpy(dest, row[0], std::size_t(target.columns) * 4);
    }
}

// Every scanline into the row scaler, its first `columns` pixels with the
// fourth byte 0 as a block's row decodes (libjpeg's own fourth byte is
// 255). libjpeg writes row[0]; pixels made from its samples go to row[1].
void feed_scanlines(j_decompress_ptr decoder, JSAMPARRAY row, JDIMENSION columns, int ready_made,
                    RowScaler* scaler) {
    const J_COLOR_SPACE space = decoder->out_color_space;
    if (!ready_made && space != JCS_GRAYSCALE && space != JCS_RGB &&
        !(space == JCS_CMYK && decoder->output_components == 4))
        return;
    const std::uint32_t flip = decoder->saw_Adobe_marker ? 0 : 255;
    BYTE* pixels = ready_made ? row[0] : row[1];
    while (decoder->output_scanline < decoder->output_height) {
        if (jpeg_read_scanlines(decoder, row, 1) != 1) return;
        if (ready_made) {
            for (JDIMENSION x = 0; x < columns; ++x) pixels[4 * std::size_t(x) + 3] = 0;
        } else if (space == JCS_GRAYSCALE) {
            gray_to_pixels(row[0], pixels, columns);
        } else if (space == JCS_RGB) {
            rgb_to_pixels(row[0], pixels, columns);
        } else {
            cmyk_to_pixels(row[0], pixels, columns, flip);
        }
        row_scaler_feed(scaler, reinterpret_cast<const RGBQUAD*>(pixels));
    }
}

// 4 bytes a pixel, or 0 above the largest block Korvane makes (a crafted
// header can claim 65500 x 65500 pixels, whose size wraps in 32-bit
// arithmetic).
std::uint64_t pixel_area_size(std::uint64_t width, std::uint64_t height) {
    std::uint64_t bytes = width * 4u * height;
    return bytes <= packed_dib_max_bytes ? bytes : 0;
}

// The part of the decoded picture the scaler reads: the full size divided by
// the factor, a last partial column or row left out but no side of 0.
JDIMENSION scaled_part(JDIMENSION side, int factor) {
    return side / JDIMENSION(factor) ? side / JDIMENSION(factor) : side ? 1 : 0;
}

// How the block is laid out: the picture's full size with the decoded
// picture in its top-left corner (for callers outside the loader), or only
// the part of the decoded picture the scaler reads (for the loader, whose
// block never leaves it), decoded at 1/2, 1/4 or 1/8 for a thumbnail or at
// M/8 for a fitted view; or no block at all, the rows scaled into the
// fitted bitmap (32 or 24 bits a pixel) as they are decoded.
enum JpegLayout { JPEG_FULL_SIZE_BLOCK, JPEG_SCALED_PART, JPEG_FITTED_PART, JPEG_FITTED_ROWS, JPEG_FITTED_ROWS_24 };

struct JpegDecode {
    void* block;
    std::size_t block_bytes;
    HBITMAP bitmap;    // JPEG_FITTED_ROWS and JPEG_FITTED_ROWS_24 only
    JDIMENSION width;  // the picture's own size
    JDIMENSION height;
    int factor;
};

// Decodes the JPEG file as `layout` says: into a block, from scratch when
// given (then every byte of the block is written), else a fresh zero-filled
// GlobalAlloc block; or, for the fitted rows, into a bitmap fitted to the
// box. 0 when the file is refused.
int decode_jpeg(std::FILE* file, int box_width, int box_height, JpegLayout layout, PictureScratch* scratch,
                JpegDecode* result) {
    const std::uint64_t file_bytes = stream_bytes_left(file);
    const std::int64_t file_start = stream_position(file);
    jpeg_decompress_struct decoder{};
    JpegErrorManager error;
    void* volatile block = nullptr;
    HBITMAP volatile bitmap = nullptr;
    RowScaler* volatile scaler = nullptr;

    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = on_jpeg_error;
    // No message reaches standard error: a file that is no JPEG is no
    // error, and damage that can be read past is no news to the user.
    error.manager.output_message = [](j_common_ptr) {};
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        drop_picture_block(scratch, block);
        row_scaler_finish(scaler);
        if (bitmap) DeleteObject(bitmap);
        return 0;
    }

    jpeg_create_decompress(&decoder);
    // Without a backing store, libjpeg fails when a picture needs more.
    decoder.mem->max_memory_to_use = jpeg_max_memory;
    JpegProgress progress{};
    progress.manager.progress_monitor = watch_progress;
    progress.scratch = scratch;
    decoder.progress = &progress.manager;
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);

    const std::uint64_t image_pixels = std::uint64_t(decoder.image_width) * decoder.image_height;
    const int fitted_rows = layout == JPEG_FITTED_ROWS || layout == JPEG_FITTED_ROWS_24;
    const int fitted_layout = layout == JPEG_FITTED_PART || fitted_rows;
    const ThumbnailSize fitted = fit_into_box(int(std::min<JDIMENSION>(decoder.image_width, INT32_MAX)),
                                              int(std::min<JDIMENSION>(decoder.image_height, INT32_MAX)),
                                              box_width, box_height);
    const int eighths = fitted_layout ? choose_eighths(decoder.image_width, decoder.image_height, fitted) : 8;
    const int factor =
        fitted_layout ? 1 : choose_reduction_factor(decoder.image_width, decoder.image_height, box_width, box_height);
    JDIMENSION block_width = decoder.image_width, block_height = decoder.image_height;
    if (layout == JPEG_SCALED_PART) {
        block_width = scaled_part(decoder.image_width, factor);
        block_height = scaled_part(decoder.image_height, factor);
    } else if (fitted_layout) {
        block_width = eighths_part(decoder.image_width, eighths);
        block_height = eighths_part(decoder.image_height, eighths);
    }
    const std::uint64_t image_bytes = pixel_area_size(block_width, block_height);
    // Only a claim beyond what any file may have is weighed against the
    // picture's own bytes, which takes a look at the file's segments.
    int within = within_budget(image_pixels, file_bytes, jpeg_pixels_per_byte, jpeg_free_pixels);
    if (within && image_pixels > jpeg_free_pixels && file_start >= 0) {
        // libjpeg has read ahead into its buffer: the stream goes back to
        // where it left it.
        const std::int64_t here = stream_position(file);
        stream_seek_to(file, file_start);
        const std::uint64_t picture_bytes = jpeg_picture_bytes(file, file_bytes);
        within = here >= 0 && stream_seek_to(file, here) &&
                 within_budget(image_pixels, picture_bytes, jpeg_pixels_per_byte, jpeg_free_pixels);
    }
    if (image_bytes == 0 || !within || (fitted_layout && (fitted.width <= 0 || fitted.height <= 0))) {
        jpeg_destroy_decompress(&decoder);
        return 0;
    }

    decoder.scale_num = fitted_layout ? unsigned(eighths) : 1;
    decoder.scale_denom = fitted_layout ? 8 : unsigned(factor);
    // The loader's block never leaves it, so its fourth bytes need not be 0:
    // libjpeg writes colour and gray pictures in the block's own byte order.
    const J_COLOR_SPACE space = decoder.out_color_space;
    const int ready_made = layout != JPEG_FULL_SIZE_BLOCK && (space == JCS_RGB || space == JCS_GRAYSCALE);
    if (ready_made) decoder.out_color_space = JCS_EXT_BGRX;
    decoder.dct_method = JDCT_IFAST;
    decoder.do_fancy_upsampling = TRUE;
    decoder.do_block_smoothing = FALSE;
    jpeg_start_decompress(&decoder);

    if (fitted_rows) {
        // A sample row and a pixel row; 4 bytes a pixel hold any sample row.
        JSAMPARRAY rows = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                                       decoder.output_width * 4, 2);
        void* pixels = nullptr;
        const int packed = layout == JPEG_FITTED_ROWS_24;
        bitmap = packed ? make_dib24(fitted.width, fitted.height, &pixels)
                        : make_dib32(fitted.width, fitted.height, &pixels);
        if (bitmap && packed) {
            scaler = row_scaler_start_24(int(block_width), int(block_height), fitted.width, fitted.height,
                                         static_cast<BYTE*>(pixels));
        } else if (bitmap) {
            scaler = row_scaler_start(int(block_width), int(block_height), fitted.width, fitted.height,
                                      static_cast<RGBQUAD*>(pixels));
        }
        if (!scaler) {
            jpeg_destroy_decompress(&decoder);
            if (bitmap) DeleteObject(bitmap);
            return 0;
        }
        feed_scanlines(&decoder, rows, block_width, ready_made, scaler);
        jpeg_finish_decompress(&decoder);
        RowScaler* finished = scaler;
        scaler = nullptr;
        const int complete = row_scaler_finish(finished);
        jpeg_destroy_decompress(&decoder);
        if (!complete) {
            DeleteObject(bitmap);
            return 0;
        }
        *result = JpegDecode{nullptr, 0, bitmap, decoder.image_width, decoder.image_height, 1};
        return 1;
    }

    JDIMENSION samples = decoder.output_width * decoder.output_components;
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE, samples, 1);

    // A fresh full-size block is zero-filled and its pages outside the
    // decoded corner are never touched, so it costs little memory; the
    // scaled part is written whole.
    block = take_picture_block(scratch, std::size_t(40 + image_bytes));
    if (!block) {
        jpeg_destroy_decompress(&decoder);
        return 0;
    }
    ScanlineTarget target{static_cast<BYTE*>(block) + 40, std::size_t(block_width) * 4, 0, block_height};
    target.columns = layout == JPEG_FULL_SIZE_BLOCK ? decoder.output_width : block_width;
    if (ready_made) {
        read_scanlines_into(&decoder, row, target);
    } else {
        store_scanlines(&decoder, row, target);
    }
    jpeg_finish_decompress(&decoder);

    packed_dib_write_32_bit_header(block, LONG(block_width), LONG(block_height), image_bytes);
    *result = JpegDecode{block, std::size_t(40 + image_bytes), nullptr, decoder.image_width, decoder.image_height, factor};
    jpeg_destroy_decompress(&decoder);
    return 1;
}

}  // namespace

PackedDib read_jpeg(std::FILE* file, int box_width, int box_height, int* reduction_factor) {
    JpegDecode decoded{};
    if (!decode_jpeg(file, box_width, box_height, JPEG_FULL_SIZE_BLOCK, nullptr, &decoded)) {
        *reduction_factor = 1;
        return nullptr;
    }
    *reduction_factor = decoded.factor;
    return decoded.block;
}

int read_jpeg_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                         ScratchPicture* picture) {
    JpegDecode decoded{};
    if (!decode_jpeg(file, box_width, box_height, JPEG_SCALED_PART, scratch, &decoded)) return 0;
    *picture = ScratchPicture{decoded.block, decoded.block_bytes, LONG(decoded.width), LONG(decoded.height)};
    return 1;
}

int read_jpeg_fitted_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                                ScratchPicture* picture) {
    JpegDecode decoded{};
    if (!decode_jpeg(file, box_width, box_height, JPEG_FITTED_PART, scratch, &decoded)) return 0;
    *picture = ScratchPicture{decoded.block, decoded.block_bytes, LONG(decoded.width), LONG(decoded.height)};
    return 1;
}

HBITMAP read_jpeg_fitted(std::FILE* file, int box_width, int box_height, int pixel_bits, PictureScratch* scratch,
                         LONG* width, LONG* height) {
    JpegDecode decoded{};
    const JpegLayout layout = pixel_bits == 24 ? JPEG_FITTED_ROWS_24 : JPEG_FITTED_ROWS;
    if (!decode_jpeg(file, box_width, box_height, layout, scratch, &decoded)) return nullptr;
    *width = LONG(decoded.width);
    *height = LONG(decoded.height);
    return decoded.bitmap;
}
