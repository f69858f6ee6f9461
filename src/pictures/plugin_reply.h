// The checked reading of a plug-in host's picture: the reply says where the
// plug-in's two blocks lie in the mapping the host made, and a host is
// outside input like a file, so every size and offset is checked against
// the mapping before a byte of it is read, and the blocks against what
// their header claims.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pictures/packed_dib.h"
#include "pictures/plugin_protocol.h"

// The picture of a plugin_reply_picture reply whose mapping is view
// (view_bytes long, as the system mapped it) as a PackedDib; null when the
// reply's blocks do not lie inside the view or do not hold the picture
// their header claims.
PackedDib plugin_reply_read_picture(const PluginReply& reply, const BYTE* view, std::size_t view_bytes);

// The plug-in's picture as a PackedDib. Both blocks come from outside code:
// every size in the header is checked against the blocks, and an answer
// whose blocks do not hold the colours and pixels it claims is refused
// (drawn, it would be a black picture of the claimed size), as is a picture
// larger than Korvane makes.
PackedDib plugin_blocks_repack(const BYTE* info, std::size_t info_bytes, const BYTE* pixels, std::size_t pixel_bytes);
