#include "pictures/picture_loader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "pictures/bmp_reader.h"
#include "pictures/jpeg_reader.h"
#include "pictures/png_reader.h"
#include "pictures/resampler.h"
#include "pictures/susie_host.h"

namespace {

std::int64_t magnitude(LONG value) {
    return std::min<std::int64_t>(value < 0 ? -std::int64_t(value) : value, INT_MAX);
}

}  // namespace

PackedDib read_picture_file(const char* path, int box_width, int box_height, int* reduction_factor) {
    *reduction_factor = 1;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    PackedDib block = read_jpeg(file, box_width, box_height, reduction_factor);
    if (!block) {
        *reduction_factor = 1;
        std::fseek(file, 0, SEEK_SET);
        block = read_png(file);
    }
    if (!block) {
        std::fseek(file, 0, SEEK_SET);
        block = read_bmp(file);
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

int make_thumbnail(const char* path, int box_width, int box_height, ThumbnailResult* result, PluginList* plugins) {
    int factor = 1;
    PackedDib block = read_picture_file(path, box_width, box_height, &factor);
#ifdef _WIN32
    if (!block && plugins) {
        block = susie_read_picture(plugins, path);
        factor = 1;
    }
#else
    (void)plugins;  // plug-ins are Windows DLLs
#endif
    if (!block) return 0;

    const BITMAPINFOHEADER* header = packed_dib_header(block);
    LONG width = header->biWidth, height = header->biHeight;
    // A picture stored top-down carries a negative height; it is fitted by
    // its magnitude, as the resampler draws it.
    // The decoder fills a last partial column or row too, so a side smaller
    // than the factor keeps that one.
    int w = int(std::max<std::int64_t>(magnitude(width) / factor, std::min<std::int64_t>(magnitude(width), 1)));
    int h = int(std::max<std::int64_t>(magnitude(height) / factor, std::min<std::int64_t>(magnitude(height), 1)));
    ThumbnailSize target = fit_into_box(w, h, box_width, box_height);
    HBITMAP bitmap = nullptr;
    if (target.width != 0 && target.height != 0) bitmap = scale_packed_dib(block, w, h, target.width, target.height);
    GlobalFree(block);

    result->width = width;
    result->height = height;
    result->bitmap = bitmap;
    return 1;
}
