// Picture loader: the one way from a picture file to a bitmap fitted into a
// box: the built-in reader the file's content names (JPEG, PNG, BMP, GIF,
// WebP), then the Susie plug-ins, then on Windows the system's decoders,
// then the resampler.
#pragma once

#include "pictures/picture_file.h"

#include "pictures/packed_dib.h"

// The picture's own size (as its reader reports it, so a JPEG decoded at a
// reduced size still gives its full size) and the fitted 32-bit bitmap,
// which belongs to the caller.
struct ThumbnailResult {
    LONG width;
    LONG height;
    HBITMAP bitmap;  // null when the fitted size has a side of 0 or no bitmap could be made
};

// The size a w x h picture is scaled to for a bw x bh box: never enlarged,
// the longer side made the box side, and no side of 0 for a picture that has
// one; a box with a side of 0 keeps the size.
struct ThumbnailSize {
    int width;
    int height;
};
ThumbnailSize fit_into_box(int width, int height, int box_width, int box_height);

// The built-in reader the content of the file at path names (JPEG, PNG, BMP,
// GIF, WebP), the picture as stored. A box with a side of 0 wants the full
// size. *reduction_factor tells how much the JPEG decoder reduced the
// picture in the block's top-left corner (1 for every other reader, which
// gives the full size, and on failure).
PackedDib read_picture_file(const PathChar* path, int box_width, int box_height, int* reduction_factor);

struct PluginList;
struct PictureScratch;

// A thread that made thumbnails lets go of what the loader kept for it
// (on Windows, the system decoders' factory) before it ends.
void picture_loader_end_thread();

// Why make_thumbnail made no picture.
enum class ThumbnailRefusal {
    NotAPicture,  // no reader knows the content: asking again gives the same answer until the file changes
    Unreadable,   // a reader knows the format but refused the file (damaged, a bomb, out of memory)
    Stopped,      // the caller's stop was seen, or its plug-in call was left behind: nothing more may be done for it
};

// Reads the picture at path and scales it into the box, never enlarging it;
// a box with a side of 0 gives the picture at its own size. Pictures no
// built-in reader takes go to the plug-ins when a list is given (the caller
// passes one only when the user enabled them), and on Windows then to the
// system's decoders when no built-in reader knows their format. With
// upright, a picture whose Exif orientation says it was stored turned or
// mirrored is turned upright before it is fitted, and its width and height
// are the upright ones. 1 when a reader produced a picture (even if the
// bitmap is null), 0 when none did; on 0 *result is not written. A thread
// that makes many thumbnails passes its own scratch, whose memory is then
// used again from picture to picture (and trimmed after each); without one
// the call's memory is its own; a scratch's stop, once set, ends the call
// (Stopped) before the next reader is tried. On 0, *refusal (when given)
// says why.
int make_thumbnail(const PathChar* path, int box_width, int box_height, ThumbnailResult* result,
                   PluginList* plugins = nullptr, PictureScratch* scratch = nullptr, int upright = 1,
                   ThumbnailRefusal* refusal = nullptr);

// The same for the picture window's fitted view, a box no larger than the
// picture (a box with a side of 0 is the full size, as above): a JPEG is
// reduced in its decoder to the smallest scale of M/8 not below the fitted
// size rather than by 2, 4 or 8, and when it is stored upright (or the
// orientation is not applied) it is scaled row by row as it is decoded, so
// that no block of the reduced picture is held. The bitmap is the
// resampler's from that reduced picture, fitted from the picture's own
// size, kept at 24 bits (the picture window holds three such); at the full
// size it is 32-bit. Thumbnails are not made this way: their bits stay
// those above.
int make_fitted_picture(const PathChar* path, int box_width, int box_height, ThumbnailResult* result,
                        PluginList* plugins = nullptr, PictureScratch* scratch = nullptr, int upright = 1,
                        ThumbnailRefusal* refusal = nullptr);
