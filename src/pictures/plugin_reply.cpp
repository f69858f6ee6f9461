#include "pictures/plugin_reply.h"

#include <algorithm>
#include <cstring>

#include "pictures/dib_decoder.h"

namespace {

std::uint64_t magnitude(LONG value) {
    return value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
}

}  // namespace

int plugin_reply_check_picture(const PluginReply& reply, const BYTE* view, std::size_t view_bytes,
                               PluginPicture* picture) {
    if (reply.result != plugin_reply_picture || !view) return 0;
    const std::uint64_t info_bytes = reply.info_bytes, pixel_bytes = reply.pixel_bytes;
    // Each alone within the view first, so that the sum cannot wrap.
    if (info_bytes > view_bytes || pixel_bytes > view_bytes || info_bytes + pixel_bytes > view_bytes) return 0;
    return plugin_blocks_check(view, std::size_t(info_bytes), view + info_bytes, std::size_t(pixel_bytes), picture);
}

int plugin_blocks_check(const BYTE* info, std::size_t info_bytes, const BYTE* pixels, std::size_t pixel_bytes,
                        PluginPicture* picture) {
    if (info_bytes < sizeof(BITMAPINFOHEADER)) return 0;
    // Copied once: the blocks are the host's, which may still write them.
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);
    packed_dib_fix_header(&header);
    const unsigned bits = header.biBitCount;
    // Smaller headers are laid out differently; bit count 0 is a compressed
    // picture (JPEG, PNG) that Korvane cannot draw.
    if (header.biSize < sizeof header || !packed_dib_bit_count_is_valid(bits)) return 0;

    // The colour table follows the header the plug-in delivered. Masks sit
    // at offset 40 both after a 40-byte header and inside a longer one.
    std::uint64_t table_offset = header.biSize;
    std::uint64_t entries = 0;
    if (bits <= 8) {
        entries = std::min<std::uint64_t>(header.biClrUsed, std::uint64_t(1) << bits);
    } else if (header.biCompression == BI_BITFIELDS) {
        entries = 3;
        table_offset = 40;
    }
    std::uint64_t image = 0;
    if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS) {
        // The size the rows need, whatever biSizeImage says.
        const std::uint64_t row = packed_dib_row_bytes(std::uint32_t(magnitude(header.biWidth)), bits);
        const std::uint64_t rows = magnitude(header.biHeight);
        if (row && rows > packed_dib_max_bytes / row) return 0;
        image = row * rows;
    } else {
        image = header.biSizeImage;
    }
    if (image > packed_dib_max_bytes || image > pixel_bytes) return 0;
    if (table_offset + 4 * entries > info_bytes) return 0;

    const std::size_t table_bytes = std::size_t(4 * entries);
    header.biSize = sizeof header;
    header.biClrUsed = DWORD(entries);
    header.biSizeImage = DWORD(image);
    std::memcpy(picture->info, &header, sizeof header);
    std::memcpy(picture->info + sizeof header, info + table_offset, table_bytes);
    picture->info_bytes = sizeof header + table_bytes;
    picture->pixels = pixels;
    picture->pixel_bytes = std::size_t(image);
    return 1;
}

int plugin_picture_decoder(const PluginPicture& picture, DibDecoder* decoder) {
    return dib_decoder_open_parts(picture.info, picture.info_bytes, picture.pixels, picture.pixel_bytes, decoder);
}

PackedDib plugin_picture_pack(const PluginPicture& picture) {
    PackedDib packed = GlobalAlloc(GPTR, picture.info_bytes + picture.pixel_bytes);
    if (!packed) return nullptr;
    BYTE* out = static_cast<BYTE*>(packed);
    std::memcpy(out, picture.info, picture.info_bytes);
    std::memcpy(out + picture.info_bytes, picture.pixels, picture.pixel_bytes);
    return packed;
}
