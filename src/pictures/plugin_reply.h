// The checked reading of a plug-in host's picture: the reply says where the
// plug-in's two blocks lie in the mapping the host made, and a host is
// outside input like a file, so every size and offset is checked against
// the mapping before a byte of it is read, and the blocks against what
// their header claims. The pixels are then read where they lie: the
// thumbnail is made straight from the mapping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pictures/packed_dib.h"
#include "pictures/plugin_protocol.h"

struct DibDecoder;

// A plug-in's picture, checked: its header made whole and its colour table
// (or masks) copied out, as a PackedDib begins, and its pixels left where
// the plug-in's block lies, holding every row the header claims.
struct PluginPicture {
    // The 40-byte header (biSize 40, biClrUsed the entries that follow,
    // biSizeImage the bytes of pixels), then the table.
    alignas(8) BYTE info[40 + 4 * 256];
    std::size_t info_bytes;
    const BYTE* pixels;
    std::size_t pixel_bytes;
};

// The picture of a plugin_reply_picture reply whose mapping is view
// (view_bytes long, as the system mapped it); 0 when the reply's blocks do
// not lie inside the view or do not hold the picture their header claims.
// *picture's pixels point into view.
int plugin_reply_check_picture(const PluginReply& reply, const BYTE* view, std::size_t view_bytes,
                               PluginPicture* picture);

// The plug-in's two blocks, checked: every size in the header is checked
// against the blocks, and an answer whose blocks do not hold the colours
// and pixels it claims is refused (drawn, it would be a black picture of
// the claimed size), as is a picture larger than Korvane makes. 1 and
// *picture, its pixels pointing into the pixel block, else 0.
int plugin_blocks_check(const BYTE* info, std::size_t info_bytes, const BYTE* pixels, std::size_t pixel_bytes,
                        PluginPicture* picture);

// A decoder of the checked picture (resampler.h scales it); 0 when its
// header describes nothing drawable.
int plugin_picture_decoder(const PluginPicture& picture, DibDecoder* decoder);

// The picture copied into a PackedDib of its own; null when out of memory.
PackedDib plugin_picture_pack(const PluginPicture& picture);
