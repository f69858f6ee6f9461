// The resampler's rules written out plainly, one pixel at a time, every
// read through pixel_at: what the fast passes must match bit for bit. Used
// by the tests and by the benchmark (as the speed baseline).
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/dib_decoder.h"
#include "pictures/resampler.h"

namespace reference {

// Pixel (x, y) sits at y * width + x, with y = 0 the bottom row.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<RGBQUAD> pixels;  // bottom row first
};

inline Bitmap make_bitmap(int width, int height) {
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(std::size_t(width) * std::size_t(height), RGBQUAD{0, 0, 0, 0});
    return bitmap;
}

// Null for any x or y outside the bitmap, which lets average and blend skip pixels past an edge.
inline const RGBQUAD* source_at(const Bitmap& bitmap, int x, int y) {
    return pixel_at(bitmap.pixels.data(), x, y, bitmap.width, bitmap.height);
}

// x and y must lie inside, because the pointer is dereferenced unchecked.
inline void store(Bitmap& bitmap, int x, int y, RGBQUAD value) {
    *pixel_at(bitmap.pixels.data(), x, y, bitmap.width, bitmap.height) = value;
}

// Holds m + 1 boundaries: p is the source pixel that boundary i falls in, and f is how far past
// it, from 0 to below 1.
struct Span {
    std::vector<int> p;
    std::vector<double> f;
};

// Boundary i lies at i * n / m, truncated; n = 4, m = 3 gives p = 0, 1, 2, 4 and f = 0, 1/3, 2/3,
// 0.
inline Span span_table(int n, int m) {
    Span span;
    double r = double(n) / double(m);
    for (int i = 0; i <= m; ++i) {
        double x = i * r;
        int p = int(x);
        span.p.push_back(p);
        span.f.push_back(x - p);
    }
    return span;
}

// Truncating mean over the existing pixels of the block; the fourth byte is 0, and the result is
// all zeros when no pixel exists.
inline RGBQUAD average(const Bitmap& s, int nx, int ny, int x0, int y0) {
    std::int64_t blue = 0, green = 0, red = 0, count = 0;
    for (int y = y0; y < y0 + ny; ++y) {
        for (int x = x0; x < x0 + nx; ++x) {
            if (const RGBQUAD* p = source_at(s, x, y)) {
                blue += p->rgbBlue;
                green += p->rgbGreen;
                red += p->rgbRed;
                ++count;
            }
        }
    }
    if (count == 0) return RGBQUAD{0, 0, 0, 0};
    return RGBQUAD{BYTE(blue / count), BYTE(green / count), BYTE(red / count), 0};
}

// Moves d toward p with weight w against d's own weight of 1, truncated; a null p or w = 0 leaves
// d unchanged, and the fourth byte is always left as it is.
inline void blend(RGBQUAD& d, const RGBQUAD* p, double w) {
    if (!p) return;
    d.rgbBlue = BYTE(int((w * p->rgbBlue + d.rgbBlue) / (w + 1)));
    d.rgbRed = BYTE(int((w * p->rgbRed + d.rgbRed) / (w + 1)));
    d.rgbGreen = BYTE(int((w * p->rgbGreen + d.rgbGreen) / (w + 1)));
}

// Averages columns p[j] to p[j + 1] - 1, then blends in the two boundary pixels by their
// fractions; a boundary at the width reads null and is skipped. 0, 100, 200, 255 to 3 gives 24,
// 139, 216.
inline Bitmap shrink_x(const Bitmap& s, int tw) {
    Bitmap t = make_bitmap(tw, s.height);
    Span span = span_table(s.width, tw);
    for (int y = 0; y < s.height; ++y) {
        for (int j = 0; j < tw; ++j) {
            RGBQUAD d = average(s, span.p[j + 1] - span.p[j], 1, span.p[j], y);
            blend(d, source_at(s, span.p[j], y), span.f[j]);
            blend(d, source_at(s, span.p[j + 1], y), span.f[j + 1]);
            store(t, j, y, d);
        }
    }
    return t;
}

// Copies pixel p[j], fourth byte included, and blends in p[j + 1]; 0, 200 to 5 gives 0, 0, 33,
// 200, 200.
inline Bitmap enlarge_x(const Bitmap& s, int tw) {
    Bitmap t = make_bitmap(tw, s.height);
    Span span = span_table(s.width, tw);
    for (int y = 0; y < s.height; ++y) {
        for (int j = 0; j < tw; ++j) {
            RGBQUAD d = *source_at(s, span.p[j], y);
            blend(d, source_at(s, span.p[j + 1], y), span.f[j + 1]);
            store(t, j, y, d);
        }
    }
    return t;
}

// Works like shrink_x along columns, with rows counted from the bottom.
inline Bitmap shrink_y(const Bitmap& s, int th) {
    Bitmap t = make_bitmap(s.width, th);
    Span span = span_table(s.height, th);
    for (int i = 0; i < th; ++i) {
        for (int x = 0; x < s.width; ++x) {
            RGBQUAD d = average(s, 1, span.p[i + 1] - span.p[i], x, span.p[i]);
            blend(d, source_at(s, x, span.p[i]), span.f[i]);
            blend(d, source_at(s, x, span.p[i + 1]), span.f[i + 1]);
            store(t, x, i, d);
        }
    }
    return t;
}

inline Bitmap enlarge_y(const Bitmap& s, int th) {
    Bitmap t = make_bitmap(s.width, th);
    Span span = span_table(s.height, th);
    for (int i = 0; i < th; ++i) {
        for (int x = 0; x < s.width; ++x) {
            RGBQUAD d = *source_at(s, x, span.p[i]);
            blend(d, source_at(s, x, span.p[i + 1]), span.f[i + 1]);
            store(t, x, i, d);
        }
    }
    return t;
}

// The 1:1 conversion of the top-left sw x sh part (the library's decoder).
inline Bitmap convert(PackedDib packed, int sw, int sh) {
    Bitmap b0 = make_bitmap(sw, sh);
    DibDecoder decoder;
    // A decoder that fails to open leaves the picture zeroed.
    if (dib_decoder_open(packed, GlobalSize(packed), &decoder)) dib_decode_top_left(decoder, b0.pixels.data(), sw, sh);
    return b0;
}

// The passes in the order of scale_packed_dib, on a converted picture.
inline Bitmap scale(const Bitmap& b0, int tw, int th) {
    Bitmap b = b0;
    // The width pass runs before the height pass, and each is skipped where that side already
    // matches.
    if (b.width != tw) b = b.width > tw ? shrink_x(b, tw) : enlarge_x(b, tw);
    if (b.height != th) b = b.height > th ? shrink_y(b, th) : enlarge_y(b, th);
    return b;
}

}  // namespace reference
