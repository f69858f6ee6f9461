#include "pictures/bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pictures/picture_budget.h"
#include "pictures/picture_scratch.h"

namespace {

// Bit fields with a fourth (alpha) mask; drawn like BI_BITFIELDS.
constexpr DWORD kCompressionAlphaBitfields = 6;

// A stream read with the file offset counted, so the gap to the pixel bytes
// is known without ftell (whose long is 32-bit on Windows).
struct BmpInput {
    FILE* file;
    std::uint64_t offset;
};

std::size_t read_bytes(BmpInput& input, void* out, std::size_t count) {
    std::size_t got = std::fread(out, 1, count, input.file);
    input.offset += got;
    return got;
}

// Skipping past the end of the file is no error: the reads after it get
// nothing, so the pixels stay black.
void skip_bytes(BmpInput& input, std::uint64_t count) {
    while (count > 0) {
        long step = long(std::min<std::uint64_t>(count, 1u << 30));
        if (std::fseek(input.file, step, SEEK_CUR) != 0) {
            BYTE sink[4096];
            std::size_t want = std::size_t(std::min<std::uint64_t>(count, sizeof sink));
            if (read_bytes(input, sink, want) != want) return;
            count -= want;
            continue;
        }
        input.offset += std::uint64_t(step);
        count -= std::uint64_t(step);
    }
}

WORD le16(const BYTE* bytes) { return WORD(bytes[0] | bytes[1] << 8); }
DWORD le32(const BYTE* bytes) {
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

// What the info header says, after the fix-up and the checks.
struct BmpLayout {
    BITMAPINFOHEADER header;  // as it goes into the block
    unsigned color_entry_bytes;  // 4, or 3 in OS/2 core files
    DWORD masks[3];              // red, green, blue, for BI_BITFIELDS
    int top_down;
    std::uint32_t rows;
    std::uint64_t row_bytes;
    DWORD table_entries;  // colour table entries (or the 3 masks) in the block
};

// Reads the info header in any of its sizes, and the masks that follow a
// 40-byte one; 0 when it is not one Korvane knows.
int read_info_header(BmpInput& input, BmpLayout* layout) {
    BYTE raw[124] = {};
    if (read_bytes(input, raw, 4) != 4) return 0;
    const DWORD size = le32(raw);
    BITMAPINFOHEADER& header = layout->header;
    layout->color_entry_bytes = 4;
    if (size == 12) {
        // OS/2 core header: 16-bit unsigned sizes, 3-byte colour table entries.
        if (read_bytes(input, raw + 4, 8) != 8) return 0;
        header.biWidth = le16(raw + 4);
        header.biHeight = le16(raw + 6);
        header.biBitCount = le16(raw + 10);
        header.biCompression = BI_RGB;
        layout->color_entry_bytes = 3;
    } else if (size == 0 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124) {
        const DWORD stored = size ? size : 40;
        if (read_bytes(input, raw + 4, stored - 4) != stored - 4) return 0;
        header.biWidth = LONG(le32(raw + 4));
        header.biHeight = LONG(le32(raw + 8));
        header.biBitCount = le16(raw + 14);
        header.biCompression = le32(raw + 16);
        header.biSizeImage = le32(raw + 20);
        header.biXPelsPerMeter = LONG(le32(raw + 24));
        header.biYPelsPerMeter = LONG(le32(raw + 28));
        header.biClrUsed = le32(raw + 32);
        header.biClrImportant = le32(raw + 36);
        // OS/2 2.x headers number their compressions differently above 2.
        if (size == 64 && header.biCompression > BI_RLE4) return 0;
        if (header.biCompression == BI_BITFIELDS || header.biCompression == kCompressionAlphaBitfields) {
            const BYTE* masks = raw + 40;
            BYTE trailing[16] = {};
            if (stored == 40) {
                // A 40-byte header is followed by the masks (a fourth one for alpha).
                std::size_t count = header.biCompression == BI_BITFIELDS ? 12 : 16;
                read_bytes(input, trailing, count);
                masks = trailing;
            }
            for (int i = 0; i < 3; ++i) layout->masks[i] = le32(masks + 4 * i);
            header.biCompression = BI_BITFIELDS;
        }
    } else {
        return 0;
    }
    header.biSize = size;
    packed_dib_fix_header(&header);
    header.biSize = 40;
    header.biPlanes = 1;
    return 1;
}

// The checks that keep a crafted header from reaching an allocation or a
// later reader; fills the layout's sizes. 0 refuses the file.
int check_layout(BmpLayout* layout) {
    BITMAPINFOHEADER& header = layout->header;
    const unsigned bits = header.biBitCount;
    if (!packed_dib_bit_count_is_valid(bits)) return 0;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return 0;
    layout->top_down = header.biHeight < 0;
    layout->rows = std::uint32_t(layout->top_down ? -header.biHeight : header.biHeight);
    header.biHeight = LONG(layout->rows);  // stored bottom-up, turned over while reading
    switch (header.biCompression) {
    case BI_RGB: break;
    // Compressed pictures are always bottom-up.
    case BI_RLE8: if (bits != 8 || layout->top_down) return 0; break;
    case BI_RLE4: if (bits != 4 || layout->top_down) return 0; break;
    case BI_BITFIELDS: if (bits != 16 && bits != 32) return 0; break;
    default: return 0;
    }

    if (bits <= 8) header.biClrUsed = std::min<DWORD>(header.biClrUsed, DWORD(1) << bits);
    layout->table_entries = header.biCompression == BI_BITFIELDS ? 3 : header.biClrUsed;

    layout->row_bytes = packed_dib_row_bytes(std::uint32_t(header.biWidth), bits);
    if (layout->row_bytes > packed_dib_max_bytes) return 0;
    const std::uint64_t image_bytes = layout->row_bytes * layout->rows;
    std::uint64_t stored_bytes = image_bytes;
    // Uncompressed rows take exactly image_bytes whatever the file claims; a
    // smaller stored size would leave rows outside the block.
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) {
        if (header.biSizeImage) stored_bytes = header.biSizeImage;
    }
    if (stored_bytes > packed_dib_max_bytes - 40 - 4 * std::uint64_t(layout->table_entries)) return 0;
    header.biSizeImage = DWORD(stored_bytes);
    header.biClrUsed = layout->table_entries;
    return 1;
}

// Reads the colour table into the block's table. A bfOffBits inside the
// table means the file stores fewer entries than the count says: only those
// are read, and the rest stay black.
void read_color_table(BmpInput& input, const BmpLayout& layout, DWORD off_bits, RGBQUAD* table) {
    const DWORD count = layout.header.biClrUsed;
    const unsigned entry_bytes = layout.color_entry_bytes;
    std::memset(table, 0, std::size_t(count) * sizeof *table);
    const std::uint64_t start = input.offset;
    DWORD present = count;
    if (off_bits > start && off_bits < start + std::uint64_t(count) * entry_bytes) {
        present = DWORD((off_bits - start) / entry_bytes);
    }
    if (entry_bytes == 4) {
        read_bytes(input, table, std::size_t(present) * 4);
    } else {
        for (DWORD i = 0; i < present; ++i) {
            BYTE entry[3];
            if (read_bytes(input, entry, 3) != 3) break;
            table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
        }
    }
}

// Reads the pixel rows; what a file that ends early does not hold is set to
// 0. Read a few megabytes at a time, so a stop ends a large picture soon; 0
// when it did.
int read_pixels(BmpInput& input, const BmpLayout& layout, BYTE* pixels, const PictureScratch* scratch) {
    const std::size_t image_bytes = layout.header.biSizeImage;
    if (!layout.top_down) {
        constexpr std::size_t kPiece = std::size_t(4) << 20;
        std::size_t got = 0;
        while (got < image_bytes) {
            if (scratch_stopped(scratch)) return 0;
            const std::size_t want = std::min(kPiece, image_bytes - got);
            const std::size_t piece = read_bytes(input, pixels + got, want);
            got += piece;
            if (piece != want) break;
        }
        std::memset(pixels + got, 0, image_bytes - got);
        return 1;
    }
    // Turned over so the block is bottom-up like every other: the rows not
    // read are those below the last one read.
    const std::size_t row_bytes = std::size_t(layout.row_bytes);
    for (std::uint32_t row = 0; row < layout.rows; ++row) {
        if (scratch_stopped(scratch)) return 0;
        BYTE* target = pixels + std::size_t(layout.rows - 1 - row) * row_bytes;
        const std::size_t got = read_bytes(input, target, row_bytes);
        if (got != row_bytes) {
            std::memset(target + got, 0, row_bytes - got);
            std::memset(pixels, 0, std::size_t(layout.rows - 1 - row) * row_bytes);
            return 1;
        }
    }
    return 1;
}

// Refuses a picture the file cannot really hold (see picture_budget.h), and
// sizes a run-length block by the stream the file holds, whatever the header
// claims. Offsets count from the start of the file; the pixels start where
// read_bmp takes them from.
int fit_to_file(BmpLayout* layout, DWORD off_bits, std::uint64_t table_start, std::uint64_t file_bytes) {
    BITMAPINFOHEADER& header = layout->header;
    std::uint64_t table_end = table_start;
    if (header.biCompression != BI_BITFIELDS) table_end += std::uint64_t(layout->color_entry_bytes) * header.biClrUsed;
    const std::uint64_t pixel_start = off_bits > table_start ? off_bits : table_end;
    const std::uint64_t supplied = file_bytes > pixel_start ? file_bytes - pixel_start : 0;
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) {
        header.biSizeImage = DWORD(std::min<std::uint64_t>(header.biSizeImage, supplied));
        const std::uint64_t pixels = std::uint64_t(header.biWidth) * layout->rows;
        return within_budget(pixels, header.biSizeImage, rle_pixels_per_byte, rle_free_pixels);
    }
    return within_budget(header.biSizeImage, std::min<std::uint64_t>(supplied, header.biSizeImage),
                         bmp_missing_share, bmp_free_pixel_bytes);
}

// Reads the file into a block from scratch when given, else a fresh
// GlobalAlloc block; null when refused.
void* read_bmp_block(FILE* file, PictureScratch* scratch, std::size_t* block_bytes) {
    if (!file) return nullptr;
    const std::uint64_t file_bytes = stream_bytes_left(file);
    BmpInput input{file, 0};
    BYTE file_header[14];
    if (read_bytes(input, file_header, sizeof file_header) != sizeof file_header) return nullptr;
    if (le16(file_header) != 0x4D42) return nullptr;
    const DWORD off_bits = le32(file_header + 10);

    BmpLayout layout{};
    if (!read_info_header(input, &layout) || !check_layout(&layout)) return nullptr;
    if (!fit_to_file(&layout, off_bits, input.offset, file_bytes)) return nullptr;
    const BITMAPINFOHEADER& header = layout.header;
    const std::size_t table_bytes = 4 * std::size_t(header.biClrUsed);
    *block_bytes = 40 + table_bytes + header.biSizeImage;
    PackedDib packed = take_picture_block(scratch, *block_bytes);
    if (!packed) return nullptr;
    *packed_dib_header(packed) = header;

    if (header.biCompression == BI_BITFIELDS) {
        auto* masks = reinterpret_cast<DWORD*>(packed_dib_colors(packed));
        for (int i = 0; i < 3; ++i) masks[i] = layout.masks[i];
    } else if (header.biClrUsed) {
        read_color_table(input, layout, off_bits, packed_dib_colors(packed));
    }
    // A bfOffBits before this point cannot be right: the pixels are taken to
    // follow at once.
    if (off_bits > input.offset) skip_bytes(input, off_bits - input.offset);
    if (!read_pixels(input, layout, packed_dib_pixels(packed), scratch)) {
        drop_picture_block(scratch, packed);
        return nullptr;
    }
    return packed;
}

}  // namespace

PackedDib read_bmp(FILE* file) {
    std::size_t block_bytes = 0;
    return read_bmp_block(file, nullptr, &block_bytes);
}

int read_bmp_to_scratch(FILE* file, PictureScratch* scratch, ScratchPicture* picture) {
    std::size_t block_bytes = 0;
    void* block = read_bmp_block(file, scratch, &block_bytes);
    return whole_scratch_picture(block, block_bytes, picture);
}
