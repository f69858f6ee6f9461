// A plug-in host's reply and the mapping it points into, as a faulty or
// hostile host may write them: the reply's sizes are checked against the
// mapping and the blocks against their header; what passes is read where
// it lies, as the thumbnail is made, and every byte read lies inside the
// mapping; its copy is a whole picture of the block's own size.
//   input: info_bytes, pixel_bytes (8 bytes each, little-endian), then the
//   mapping's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pictures/dib_decoder.h"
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
    // The mapping in a block of its own, so that a read before or past it is caught.
    std::vector<BYTE> view(data + 16, data + size);
    PluginPicture picture;
    if (!plugin_reply_check_picture(reply, view.data(), view.size(), &picture)) return 0;
    if (picture.pixels < view.data() || picture.pixel_bytes > view.size() ||
        std::size_t(picture.pixels - view.data()) > view.size() - picture.pixel_bytes)
        __builtin_trap();

    DibDecoder decoder;
    if (plugin_picture_decoder(picture, &decoder) &&
        std::uint64_t(decoder.width) * std::uint64_t(decoder.height) <= std::uint64_t(1) << 20) {
        std::vector<RGBQUAD> pixels(std::size_t(decoder.width) * std::size_t(decoder.height));
        dib_decode_top_left(decoder, pixels.data(), decoder.width, decoder.height);
    }

    PackedDib packed = plugin_picture_pack(picture);
    if (!packed) return 0;
    const BITMAPINFOHEADER& header = *packed_dib_header(packed);
    const std::uint64_t whole = 40 + 4 * std::uint64_t(header.biClrUsed) + header.biSizeImage;
    if (header.biSize != 40 || header.biClrUsed > 256 || GlobalSize(packed) < whole) __builtin_trap();
    if (header.biSizeImage > size - 16) __builtin_trap();
    GlobalFree(packed);
    return 0;
}
