// The picture window's own decoding thread: it makes the pictures the window
// wishes for (the one shown, at the window's fit or at full size, then its
// neighbours ahead), one at a time, and tells the window when one is ready.
// The window never waits for it: a plug-in that never returns keeps only
// this thread, which holds its own references and ends by itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pictures/picture_loader.h"

struct PictureDecoder;
struct PluginList;

// One picture to make: fitted whole into a box_width x box_height client
// (never enlarged), or at full size for a box of 0 x 0. known_width and
// known_height: the picture's own size when known (0: not), so the loader
// fits it exactly at once.
struct DecodeWish {
    std::wstring path;
    int box_width;
    int box_height;
    int known_width;
    int known_height;
    int upright;
};

// A finished decode; its bitmap (24-bit when fitted, 32-bit at full size)
// belongs to whoever holds the record.
struct DecodedPicture {
    DecodeWish wish;
    int made;                   // 1 when a reader made the picture (the bitmap may still be null)
    ThumbnailRefusal refusal;   // why not, when not made
    ThumbnailResult result;
};

// A thread that posts message (no parameters) to window whenever a decode
// is finished. plugins: the list it may use (null: none), held until the
// thread ends. Null when no thread could be started.
PictureDecoder* picture_decoder_start(HWND window, UINT message, PluginList* plugins);
// The wishes, most needed first, replace the earlier ones; a decode under
// way that is no longer wished for is given up.
void picture_decoder_want(PictureDecoder* decoder, const std::vector<DecodeWish>& wishes);
// The decodes finished since the last call, oldest first.
std::vector<DecodedPicture> picture_decoder_take(PictureDecoder* decoder);
// The window's end of the decoder: the thread gives up what it makes, frees
// what it holds and ends, in its own time. Null does nothing.
void picture_decoder_stop(PictureDecoder* decoder);
// Frees the bitmap of a decode.
void decoded_picture_free(DecodedPicture* decoded);
