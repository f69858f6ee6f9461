// A plug-in host's reply and the mapping it points into, as a faulty or
// hostile host may write them: the reply's sizes are checked against the
// mapping and the blocks against their header; whatever comes out is a
// whole picture of the block's own size.
//   input: info_bytes, pixel_bytes (8 bytes each, little-endian), then the
//   mapping's bytes.
#include <cstdint>
#include <cstring>

#include "pictures/plugin_reply.h"

namespace {

std::uint64_t number_at(const std::uint8_t* data) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | data[i];
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return 0;
    PluginReply reply{};
    reply.result = plugin_reply_picture;
    reply.info_bytes = number_at(data);
    reply.pixel_bytes = number_at(data + 8);
    PackedDib packed = plugin_reply_read_picture(reply, data + 16, size - 16);
    if (!packed) return 0;
    const BITMAPINFOHEADER& header = *packed_dib_header(packed);
    const std::uint64_t whole = 40 + 4 * std::uint64_t(header.biClrUsed) + header.biSizeImage;
    if (header.biSize != 40 || header.biClrUsed > 256 || GlobalSize(packed) < whole) __builtin_trap();
    if (header.biSizeImage > size - 16) __builtin_trap();
    GlobalFree(packed);
    return 0;
}
