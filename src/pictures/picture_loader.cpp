#include "pictures/picture_loader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "pictures/bmp_reader.h"
#include "pictures/dib_decoder.h"
#include "pictures/exif_orientation.h"
#include "pictures/gif_reader.h"
#include "pictures/jpeg_reader.h"
#include "pictures/orientation_turn.h"
#include "pictures/picture_file.h"
#include "pictures/picture_format.h"
#include "pictures/picture_scratch.h"
#include "pictures/png_reader.h"
#include "pictures/resampler.h"
#include "pictures/susie_host.h"
#include "pictures/webp_reader.h"
#ifdef _WIN32
#include "pictures/system_decoder.h"
#endif

namespace {

std::int64_t magnitude(LONG value) {
    return std::min<std::int64_t>(value < 0 ? -std::int64_t(value) : value, INT_MAX);
}

}  // namespace

PackedDib read_picture_file(const PathChar* path, int box_width, int box_height, int* reduction_factor) {
    *reduction_factor = 1;
    std::FILE* file = open_picture_file(path);
    if (!file) return nullptr;
    PackedDib block = nullptr;
    switch (picture_format_of(file)) {
    case PictureFormat::Jpeg: block = read_jpeg(file, box_width, box_height, reduction_factor); break;
    case PictureFormat::Png: block = read_png(file); break;
    case PictureFormat::Bmp: block = read_bmp(file); break;
    case PictureFormat::Gif: block = read_gif(file); break;
    case PictureFormat::Webp: block = read_webp(file); break;
    case PictureFormat::Unknown: break;
    }
    std::fclose(file);
    return block;
}

ThumbnailSize fit_into_box(int width, int height, int box_width, int box_height) {
    if (box_width == 0 || box_height == 0) return {width, height};
    // Products in 64 bits: the same results as 32-bit ones wherever those do
    // not overflow, and no overflow for a header claiming a huge picture.
    std::int64_t w = width, h = height, bw = box_width, bh = box_height;
    // A thin picture (a banner, a rule) keeps a side of one pixel rather
    // than losing its thumbnail.
    auto at_least_one = [](std::int64_t side, std::int64_t picture_side) {
        return int(side == 0 && picture_side > 0 ? 1 : side);
    };
    if (w > h) {
        if (w <= bw) bw = bh = w;
        return {int(bw), at_least_one(std::int64_t(double(h * bh) / double(w)), h)};
    }
    if (w < h) {
        if (h <= bh) bw = bh = h;
        return {at_least_one(std::int64_t(double(w * bw) / double(h)), w), int(bh)};
    }
    if (h <= bh) return {width, height};
    return {box_width, box_height};
}

namespace {

// What the plug-ins are given of a file no built-in reader read, taken from
// the loader's own opening of it: opening a file again costs more than its
// reading.
#ifdef _WIN32
using FirstBytes = SusieFirstBytes;
void keep_first_bytes(std::FILE* file, FirstBytes* first_bytes) {
    if (first_bytes) susie_read_first_bytes(file, first_bytes);
}
#else
struct FirstBytes {};
void keep_first_bytes(std::FILE*, FirstBytes*) {}
#endif

// The built-in reader the file's content names, into the scratch, the
// picture turned upright when asked; 0 when it refuses the file (or none
// takes it: *format then says Unknown; *opened says whether the file could
// be read at all). Then, when first_bytes is given, the first bytes of a
// file it did not read.
// For the fitted view (fitted_view), a JPEG is decoded at its finer scale,
// and one stored upright straight into *fitted, a bitmap fitted to the box
// (24-bit, as the view keeps it, or 32-bit at the full size), with no block
// (picture then gives only the picture's size).
int read_picture_to_scratch(const PathChar* path, int box_width, int box_height, int upright, int fitted_view,
                            PictureScratch* scratch, ScratchPicture* picture, PictureFormat* format, int* opened,
                            HBITMAP* fitted, FirstBytes* first_bytes) {
    *format = PictureFormat::Unknown;
    std::FILE* file = open_picture_file(path);
    *opened = file != nullptr;
    if (!file) return 0;
    *format = picture_format_of(file);
    const int orientation = upright ? picture_file_orientation(file, *format) : 1;
    // The reader reduces the picture for the box as the upright picture meets it.
    if (orientation_swaps_sides(orientation)) std::swap(box_width, box_height);
    int read = 0;
    if (fitted_view && *format == PictureFormat::Jpeg && orientation == 1) {
        LONG width = 0, height = 0;
        const int pixel_bits = box_width > 0 && box_height > 0 ? 24 : 32;
        *fitted = read_jpeg_fitted(file, box_width, box_height, pixel_bits, scratch, &width, &height);
        if (!*fitted) keep_first_bytes(file, first_bytes);
        std::fclose(file);
        *picture = ScratchPicture{nullptr, 0, width, height};
        return *fitted != nullptr;
    }
    switch (*format) {
    case PictureFormat::Jpeg:
        read = fitted_view ? read_jpeg_fitted_to_scratch(file, box_width, box_height, scratch, picture)
                           : read_jpeg_to_scratch(file, box_width, box_height, scratch, picture);
        break;
    case PictureFormat::Png: read = read_png_to_scratch(file, scratch, picture); break;
    case PictureFormat::Bmp: read = read_bmp_to_scratch(file, scratch, picture); break;
    case PictureFormat::Gif: read = read_gif_to_scratch(file, box_width, box_height, scratch, picture); break;
    case PictureFormat::Webp: read = read_webp_to_scratch(file, box_width, box_height, scratch, picture); break;
    case PictureFormat::Unknown: break;
    }
    if (!read) keep_first_bytes(file, first_bytes);
    std::fclose(file);
    // Out of memory for the turn, the picture still shows, as stored.
    if (read && orientation != 1) turn_picture_upright(picture, orientation, scratch);
    return read;
}

// Fits the block's picture into the box; the bitmap or null.
HBITMAP fit_block(const void* block, std::size_t block_bytes, int box_width, int box_height, PictureScratch* scratch) {
    const BITMAPINFOHEADER* header = packed_dib_header(const_cast<void*>(block));
    // A picture stored top-down carries a negative height; it is fitted by
    // its magnitude, as the resampler draws it.
    const int w = int(magnitude(header->biWidth)), h = int(magnitude(header->biHeight));
    ThumbnailSize target = fit_into_box(w, h, box_width, box_height);
    if (target.width == 0 || target.height == 0) return nullptr;
    return scale_dib_block(block, block_bytes, w, h, target.width, target.height, scratch);
}

// The fitted view's: the block scaled to the picture's own size fitted
// into the box, which for a JPEG decoded at M/8 may differ by a pixel from
// the part's own fit.
HBITMAP fit_view_block(const ScratchPicture& picture, int box_width, int box_height, PictureScratch* scratch) {
    const BITMAPINFOHEADER* header = packed_dib_header(const_cast<void*>(picture.block));
    const int w = int(magnitude(header->biWidth)), h = int(magnitude(header->biHeight));
    const ThumbnailSize target =
        fit_into_box(int(magnitude(picture.width)), int(magnitude(picture.height)), box_width, box_height);
    if (target.width == 0 || target.height == 0 || target.width > w || target.height > h)
        return fit_block(picture.block, picture.block_bytes, box_width, box_height, scratch);
    return scale_dib_block(picture.block, picture.block_bytes, w, h, target.width, target.height, scratch);
}

#ifdef _WIN32
// Fits a plug-in's picture into the box straight from its host's mapping:
// the bitmap or null; *picture gets its size.
HBITMAP fit_plugin_picture(const PluginPicture& plugin_picture, int box_width, int box_height,
                           PictureScratch* scratch, ScratchPicture* picture) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, plugin_picture.info, sizeof header);
    // A top-down answer's negative height is its orientation, not its size.
    picture->width = int(magnitude(header.biWidth));
    picture->height = int(magnitude(header.biHeight));
    const ThumbnailSize target = fit_into_box(picture->width, picture->height, box_width, box_height);
    DibDecoder decoder;
    if (target.width == 0 || target.height == 0 || !plugin_picture_decoder(plugin_picture, &decoder)) return nullptr;
    return scale_dib(decoder, picture->width, picture->height, target.width, target.height, scratch);
}
#endif

int make_picture(const PathChar* path, int box_width, int box_height, ThumbnailResult* result, PluginList* plugins,
                 PictureScratch* scratch, int upright, int fitted_view, ThumbnailRefusal* refusal) {
    ScratchOfCall call(scratch);
    PictureScratch* memory = call.scratch;
    const auto stopped = [memory] { return memory->stop && memory->stop->load(); };
    ScratchPicture picture{};
    PictureFormat format = PictureFormat::Unknown;
    int opened = 0;
    HBITMAP fitted = nullptr;
    FirstBytes first_bytes{};
    int read = read_picture_to_scratch(path, box_width, box_height, upright, fitted_view, memory, &picture, &format,
                                       &opened, &fitted, plugins ? &first_bytes : nullptr);
    // A file that cannot be opened now may open later: not known to be no picture.
    ThumbnailRefusal why = format != PictureFormat::Unknown || !opened ? ThumbnailRefusal::Unreadable
                                                                       : ThumbnailRefusal::NotAPicture;
    HBITMAP bitmap = nullptr;
    if (read && fitted) {
        bitmap = fitted;
    } else if (read) {
        bitmap = fitted_view && format == PictureFormat::Jpeg
                     ? fit_view_block(picture, box_width, box_height, memory)
                     : fit_block(picture.block, picture.block_bytes, box_width, box_height, memory);
#ifdef _WIN32
    } else if (plugins && !stopped()) {
        int given_up = 0;
        SusiePicture taken;
        if (susie_take_picture(plugins, path, opened ? &first_bytes : nullptr, memory->stop, &given_up, &taken)) {
            read = 1;
            bitmap = fit_plugin_picture(taken.picture, box_width, box_height, memory, &picture);
            susie_picture_done(&taken);
        }
        if (given_up) why = ThumbnailRefusal::Stopped;
#else
    } else {
        (void)plugins;  // plug-ins are Windows DLLs
#endif
    }
    if (stopped()) why = ThumbnailRefusal::Stopped;
#ifdef _WIN32
    // The system's decoders last, and only for what no built-in reader
    // knows: a known picture a reader refused (damaged, or a bomb) stays
    // refused, since the system's decoders have no budget of their own. A
    // file given up (stopped, or its plug-in call left behind) is not read
    // by anything more.
    if (!read && why == ThumbnailRefusal::NotAPicture && read_with_system_decoder(path, memory, &picture)) {
        read = 1;
        bitmap = fit_block(picture.block, picture.block_bytes, box_width, box_height, memory);
    }
#endif
    if (scratch) picture_scratch_trim(scratch);
    // The fitted view keeps its pictures at 24 bits; only the JPEG rows
    // come so. The copy is made after the scratch has given back a block
    // larger than it keeps, so a large picture's block, bitmap and copy are
    // not held at once.
    if (fitted_view && bitmap && bitmap != fitted && box_width > 0 && box_height > 0 && !stopped()) {
        if (!scratch) picture_scratch_free(memory);
        HBITMAP packed = dib24_copy(bitmap);
        DeleteObject(bitmap);
        bitmap = packed;
    }
    if (read && stopped()) {
        if (bitmap) DeleteObject(bitmap);
        read = 0;
        why = ThumbnailRefusal::Stopped;
    }
    if (!read) {
        if (refusal) *refusal = why;
        return 0;
    }
    result->width = picture.width;
    result->height = picture.height;
    result->bitmap = bitmap;
    return 1;
}

}  // namespace

int make_thumbnail(const PathChar* path, int box_width, int box_height, ThumbnailResult* result, PluginList* plugins,
                   PictureScratch* scratch, int upright, ThumbnailRefusal* refusal) {
    return make_picture(path, box_width, box_height, result, plugins, scratch, upright, 0, refusal);
}

int make_fitted_picture(const PathChar* path, int box_width, int box_height, ThumbnailResult* result,
                        PluginList* plugins, PictureScratch* scratch, int upright, ThumbnailRefusal* refusal) {
    return make_picture(path, box_width, box_height, result, plugins, scratch, upright, 1, refusal);
}

void picture_loader_end_thread() {
#ifdef _WIN32
    system_decoder_end_thread();
#endif
}
