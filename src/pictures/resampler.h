// Scales a PackedDib into a 32-bit bitmap with Korvane's own area-and-blend
// arithmetic: a 1:1 conversion to 32 bits, then x, then y. Every pixel value
// is defined to the last bit (IEEE doubles, truncation toward zero), so the
// passes below may be made faster only in ways that keep every bit.
//
// Bitmaps here are 32-bit, rows without filler, row 0 the bottom row in
// memory: the pixel at column x, row y is pixels[y * width + x].
#pragma once

#include "pictures/packed_dib.h"

// A 32-bit BI_RGB DIB section stored bottom-up (row 0 is the bottom row),
// zero-filled. Null for a width or height of 0 or less, for a bitmap larger
// than packed_dib_max_bytes, or when it cannot be made.
HBITMAP make_dib32(int width, int height, void** pixels);

// The same at 24 bits a pixel: blue, green, red, each row padded to whole
// 4-byte words (dib24_row_bytes). A quarter less memory for a picture
// kept to be shown, which needs no fourth byte.
HBITMAP make_dib24(int width, int height, void** pixels);
std::size_t dib24_row_bytes(int width);
// A 24-bit copy of a 32-bit DIB section's pixels, the same rows; null when
// it is no such bitmap or memory runs out. The original stays the caller's.
HBITMAP dib24_copy(HBITMAP dib32);

// The top-left sw x sh part of packed, scaled to tw x th; null when a side is
// 0, the header describes nothing drawable, or memory runs out. Sizes count by
// magnitude; the picture's row order comes from its own header. The PackedDib
// stays the caller's.
HBITMAP scale_packed_dib(PackedDib packed, int sw, int sh, int tw, int th);

struct PictureScratch;

// The same for the packed DIB at block, block_bytes long, wherever it lives
// (the loader's scratch); the scaler's own larger memory comes from scratch
// when one is given.
HBITMAP scale_dib_block(const void* block, std::size_t block_bytes, int sw, int sh, int tw, int th,
                        PictureScratch* scratch);

// The same into the caller's tw x th pixels (rows without filler, bottom row
// first); 1 when done, 0 when it cannot be, or the scratch's stop was seen
// (checked between rows).
int scale_dib_block_into(const void* block, std::size_t block_bytes, int sw, int sh, int tw, int th,
                         RGBQUAD* pixels, PictureScratch* scratch);

struct DibDecoder;

// The same for the picture an opened decoder reads (its pixels may lie
// apart from its header, as a plug-in host's do).
HBITMAP scale_dib(const DibDecoder& decoder, int sw, int sh, int tw, int th, PictureScratch* scratch);
int scale_dib_into(const DibDecoder& decoder, int sw, int sh, int tw, int th, RGBQUAD* pixels,
                   PictureScratch* scratch);

// A scaler fed the source rows top row first, as a decoder makes them, so
// that no bitmap of the source's size is held: the same pixels, bit for
// bit, as scale_dib_block_into from a block of those rows (whose fourth
// bytes are 0, as a DIB row decodes). Only for a target no taller than the
// source. pixels: the caller's tw x th, bottom row first.
struct RowScaler;
// Null for a side of 0 or less, sh < th, or when memory runs out.
RowScaler* row_scaler_start(int sw, int sh, int tw, int th, RGBQUAD* pixels);
// The same pixels into the caller's 24-bit rows of a make_dib24 bitmap of
// tw x th, bottom row first.
RowScaler* row_scaler_start_24(int sw, int sh, int tw, int th, BYTE* rows);
// The next row down, sw pixels; rows past the sh-th are passed over.
void row_scaler_feed(RowScaler* scaler, const RGBQUAD* row);
// Frees the scaler; 1 when all sh rows were fed and every target row is
// written. Null gives 0.
int row_scaler_finish(RowScaler* scaler);

// The pixel at column x, row y, or null outside the bitmap.
RGBQUAD* pixel_at(RGBQUAD* pixels, int x, int y, int width, int height);
const RGBQUAD* pixel_at(const RGBQUAD* pixels, int x, int y, int width, int height);

// Positions and fractions of i * (n / m) for i = 0 .. m: positions[i] is the
// truncated value, fractions[i] what truncation dropped. Both arrays have
// m + 1 entries, zero-filled when made.
struct SpanTable {
    int* positions;
    double* fractions;
};
int make_span_table(int n, int m, SpanTable* table);  // n, m >= 1; 0 when out of memory
void free_span_table(SpanTable* table);

// The average of blue, green and red over the pixels of the nx x ny block at
// (x0, y0) that exist, each sum divided by the count dropping the remainder;
// fourth byte 0. All four bytes 0 when no pixel exists.
RGBQUAD span_average(const RGBQUAD* pixels, int nx, int ny, int x0, int y0, int width, int height);

// Pulls d toward p with weight w: each of blue, green and red becomes
// trunc((w * p + d) / (w + 1)). Nothing happens when p is null; the fourth
// byte is left alone.
void blend_pixel(RGBQUAD* d, const RGBQUAD* p, double w);

// The passes, from a source bitmap to a target bitmap of the other size along
// one axis. shrink needs the source longer than the target, enlarge shorter.
// 0 when the span table cannot be made (the target is then left half done).
int shrink_x(const RGBQUAD* source, int sw, int height, RGBQUAD* target, int tw);
int enlarge_x(const RGBQUAD* source, int sw, int height, RGBQUAD* target, int tw);
int shrink_y(const RGBQUAD* source, int width, int sh, RGBQUAD* target, int th);
int enlarge_y(const RGBQUAD* source, int width, int sh, RGBQUAD* target, int th);
