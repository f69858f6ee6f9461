#include "pictures/dib_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Widens a value of `bits` bits to 8 by repeating its bits, so that the
// largest value becomes 255 (5 bits: v << 3 | v >> 2).
BYTE widen_bits(unsigned value, unsigned bits) {
    unsigned result = value << (8 - bits);
    for (int free = int(8 - bits); free > 0; free -= int(bits)) {
        result |= free >= int(bits) ? value << (free - int(bits)) : value >> (int(bits) - free);
    }
    return BYTE(result);
}

void make_channel(std::uint32_t mask, DibChannel* channel) {
    std::memset(channel, 0, sizeof *channel);
    channel->mask = mask;
    if (!mask) return;
    channel->shift = unsigned(std::countr_zero(mask));
    const unsigned span = 32u - unsigned(std::countl_zero(mask)) - channel->shift;
    const unsigned bits = std::min(span, 8u);
    channel->drop = span - bits;
    for (unsigned value = 0; value < (1u << bits); ++value) channel->widen[value] = widen_bits(value, bits);
}

inline BYTE channel_value(const DibChannel& channel, std::uint32_t pixel) {
    return channel.widen[((pixel & channel.mask) >> channel.shift) >> channel.drop];
}

inline RGBQUAD bitfield_pixel(const DibDecoder& decoder, std::uint32_t pixel) {
    return RGBQUAD{channel_value(decoder.blue, pixel), channel_value(decoder.green, pixel),
                   channel_value(decoder.red, pixel), 0};
}

static_assert(std::endian::native == std::endian::little, "pixels are moved as little-endian words");

// The first three of the four bytes at source as a pixel, fourth byte 0.
inline void store_colour_bytes(RGBQUAD* out, const BYTE* source) {
    std::uint32_t value;
    std::memcpy(&value, source, 4);
    value &= 0x00FFFFFF;
    std::memcpy(out, &value, 4);
}

int compression_fits(DWORD compression, unsigned bit_count) {
    switch (compression) {
    case BI_RGB: return 1;
    case BI_RLE8: return bit_count == 8;
    case BI_RLE4: return bit_count == 4;
    case BI_BITFIELDS: return bit_count == 16 || bit_count == 32;
    default: return 0;
    }
}

// Run-length pictures: runs and absolute runs of palette indices, with the
// escapes end of line, end of bitmap and delta. Rows count from the bottom;
// what the runs skip stays black, and runs past the right edge are cut off.
void decode_rle(const DibDecoder& decoder, RGBQUAD* target, int width, int height) {
    const BYTE* data = decoder.pixels;
    const BYTE* const end = data + decoder.pixel_bytes;
    const int rle4 = decoder.compression == BI_RLE4;
    const std::int64_t columns = std::min(width, decoder.width);
    // The top-left part: picture row y (from the bottom) is target row y + shift.
    const std::int64_t shift = std::int64_t(height) - decoder.height;
    auto target_row = [&](std::int64_t y) -> RGBQUAD* {
        std::int64_t row = y + shift;
        return row >= 0 && row < height ? target + std::size_t(row) * std::size_t(width) : nullptr;
    };
    auto nibble_or_byte = [&](const BYTE* bytes, unsigned i) -> unsigned {
        return rle4 ? (i & 1 ? bytes[i / 2] & 15u : unsigned(bytes[i / 2]) >> 4) : bytes[i];
    };

    std::int64_t x = 0;
    std::int64_t y = 0;
    while (end - data >= 2 && y < decoder.height) {
        const unsigned count = data[0];
        const unsigned value = data[1];
        data += 2;
        if (count) {
            if (RGBQUAD* row = target_row(y)) {
                for (unsigned i = 0; i < count && x + i < columns; ++i) {
                    unsigned index = rle4 ? (i & 1 ? value & 15u : value >> 4) : value;
                    row[x + i] = decoder.palette[index];
                }
            }
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // delta: right and up
            if (end - data < 2) return;
            x += data[0];
            y += data[1];
            data += 2;
            break;
        default: {  // absolute run of `value` indices, padded to a 16-bit boundary
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            const std::size_t present = std::min<std::size_t>(bytes, std::size_t(end - data));
            const unsigned usable = unsigned(rle4 ? std::min<std::size_t>(value, present * 2) : present);
            if (RGBQUAD* row = target_row(y)) {
                for (unsigned i = 0; i < usable && x + i < columns; ++i) row[x + i] = decoder.palette[nibble_or_byte(data, i)];
            }
            x += value;
            data += std::min<std::size_t>(bytes + (bytes & 1), std::size_t(end - data));
            break;
        }
        }
    }
}

// The header at info, and its table within info_bytes: 0 when it describes
// nothing drawable.
int header_is_drawable(const void* info, std::uint64_t info_bytes) {
    if (!info || info_bytes < 40) return 0;
    const BITMAPINFOHEADER& header = *packed_dib_header(const_cast<void*>(info));
    const unsigned bits = header.biBitCount;
    if (!packed_dib_bit_count_is_valid(bits) || !compression_fits(header.biCompression, bits)) return 0;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return 0;
    return 40 + 4 * std::uint64_t(header.biClrUsed) <= info_bytes;
}

}  // namespace

int dib_decoder_open(const void* block, std::size_t block_size, DibDecoder* decoder) {
    if (!header_is_drawable(block, block_size)) {
        std::memset(decoder, 0, sizeof *decoder);
        return 0;
    }
    PackedDib packed = const_cast<void*>(block);
    const std::size_t info_bytes = 40 + 4 * std::size_t(packed_dib_header(packed)->biClrUsed);
    return dib_decoder_open_parts(block, info_bytes, packed_dib_pixels(packed), block_size - info_bytes, decoder);
}

int dib_decoder_open_parts(const void* info, std::size_t info_bytes, const BYTE* pixels, std::size_t pixel_area,
                           DibDecoder* decoder) {
    std::memset(decoder, 0, sizeof *decoder);
    if (!header_is_drawable(info, info_bytes)) return 0;
    // Only read through; the accessors take the handle type.
    PackedDib packed = const_cast<void*>(info);
    const BITMAPINFOHEADER& header = *packed_dib_header(packed);
    const unsigned bits = header.biBitCount;

    decoder->width = header.biWidth;
    decoder->top_down = header.biHeight < 0;
    decoder->height = decoder->top_down ? -header.biHeight : header.biHeight;
    decoder->bit_count = bits;
    decoder->compression = header.biCompression;
    decoder->row_bytes = packed_dib_row_bytes(std::uint32_t(header.biWidth), bits);
    decoder->pixels = pixels;
    // The area's end bounds the pixels; a stored size may narrow it further.
    std::uint64_t pixel_bytes = pixel_area;
    if (header.biSizeImage) pixel_bytes = std::min<std::uint64_t>(pixel_bytes, header.biSizeImage);
    decoder->pixel_bytes = std::size_t(pixel_bytes);

    const RGBQUAD* table = packed_dib_colors(packed);
    if (bits <= 8) {
        const DWORD entries = std::min<DWORD>(header.biClrUsed, DWORD(1) << bits);
        for (DWORD i = 0; i < entries; ++i) {
            decoder->palette[i] = RGBQUAD{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
        }
    } else if (bits == 16 || bits == 32) {
        // The masks sit where the colour table would be; without them the
        // defaults of the plain formats (5-5-5 and 8-8-8) apply.
        std::uint32_t red = bits == 16 ? 0x7C00 : 0xFF0000, green = bits == 16 ? 0x03E0 : 0xFF00,
                      blue = bits == 16 ? 0x001F : 0xFF;
        if (header.biCompression == BI_BITFIELDS && header.biClrUsed >= 3) {
            const auto* masks = reinterpret_cast<const BYTE*>(table);
            auto mask_at = [&](int i) {
                const BYTE* m = masks + 4 * i;
                return std::uint32_t(m[0]) | std::uint32_t(m[1]) << 8 | std::uint32_t(m[2]) << 16 |
                       std::uint32_t(m[3]) << 24;
            };
            red = mask_at(0);
            green = mask_at(1);
            blue = mask_at(2);
        }
        // 32-bit pixels with the plain masks take the plain path.
        if (bits == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) decoder->compression = BI_RGB;
        if (bits == 16) decoder->compression = BI_BITFIELDS;  // 5-5-5 is one set of masks
        make_channel(red, &decoder->red);
        make_channel(green, &decoder->green);
        make_channel(blue, &decoder->blue);
    }
    return 1;
}

int dib_decoder_is_rle(const DibDecoder& decoder) {
    return decoder.compression == BI_RLE8 || decoder.compression == BI_RLE4;
}

void dib_decode_row(const DibDecoder& decoder, int top_row, int count, RGBQUAD* out) {
    if (count <= 0) return;
    int decoded = 0;
    if (top_row >= 0 && top_row < decoder.height && !dib_decoder_is_rle(decoder)) {
        const std::uint64_t memory_row = decoder.top_down ? top_row : decoder.height - 1 - top_row;
        // Rows past the end of the block (a short pixel area) are black.
        if (memory_row <= decoder.pixel_bytes / decoder.row_bytes) {
            const std::uint64_t start = memory_row * decoder.row_bytes;
            const std::uint64_t whole_pixels = (decoder.pixel_bytes - start) * 8 / decoder.bit_count;
            decoded = int(std::min<std::uint64_t>(whole_pixels, std::uint64_t(std::min(count, decoder.width))));
            const BYTE* src = decoder.pixels + start;
            const RGBQUAD* palette = decoder.palette;
            switch (decoder.bit_count) {
            case 1:
                for (int x = 0; x < decoded; ++x) out[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                for (int x = 0; x < decoded; ++x) out[x] = palette[(src[x >> 1] >> (x & 1 ? 0 : 4)) & 15];
                break;
            case 8:
                for (int x = 0; x < decoded; ++x) out[x] = palette[src[x]];
                break;
            case 16:
                for (int x = 0; x < decoded; ++x) {
                    out[x] = bitfield_pixel(decoder, std::uint32_t(src[2 * x]) | std::uint32_t(src[2 * x + 1]) << 8);
                }
                break;
            case 24: {
                // Four bytes at a time, the fourth masked off, while it still
                // lies inside the pixel area.
                const std::uint64_t bytes_left = decoder.pixel_bytes - start;
                const int quick = bytes_left < 4 ? 0 : int(std::min<std::uint64_t>(decoded, (bytes_left - 4) / 3 + 1));
                int x = 0;
                for (; x < quick; ++x) store_colour_bytes(out + x, src + 3 * x);
                for (; x < decoded; ++x) out[x] = RGBQUAD{src[3 * x], src[3 * x + 1], src[3 * x + 2], 0};
                break;
            }
            case 32:
                if (decoder.compression == BI_RGB) {
                    for (int x = 0; x < decoded; ++x) store_colour_bytes(out + x, src + 4 * x);
                } else {
                    for (int x = 0; x < decoded; ++x) {
                        const BYTE* p = src + 4 * x;
                        out[x] = bitfield_pixel(decoder, std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                             std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
                    }
                }
                break;
            }
        }
    }
    std::memset(out + decoded, 0, std::size_t(count - decoded) * sizeof *out);
}

void dib_decode_top_left(const DibDecoder& decoder, RGBQUAD* target, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (dib_decoder_is_rle(decoder)) {
        decode_rle(decoder, target, width, height);
        return;
    }
    // Bottom-up target: its top row is picture row 0.
    const int rows = std::min(height, decoder.height);
    for (int top_row = 0; top_row < rows; ++top_row) {
        dib_decode_row(decoder, top_row, width, target + std::size_t(height - 1 - top_row) * std::size_t(width));
    }
}
