// The tests' own picture format and what the test plug-in delivers for it,
// shared by the plug-in and the tests that check the host's copy.
#pragma once

#include <windows.h>

#include <cstring>

inline constexpr char kvpic_magic[] = "KVPIC";
inline constexpr DWORD kvpic_header_bytes = 10;  // magic, mode, width, height
inline constexpr DWORD kvpic_first_bytes = 2176;  // what IsSupported is given
inline constexpr BYTE kvpic_filler = 0xEE;        // header bytes past 40 in a longer header

// Modes: how the picture is delivered.
inline constexpr char kvpic_normal = 'N';        // 24-bit, blocks exactly as large as needed
inline constexpr char kvpic_colours_24 = 'C';    // 24-bit, biClrUsed 256, biSizeImage 0, no table
inline constexpr char kvpic_palette = 'P';       // 8-bit, 256 colours
inline constexpr char kvpic_long_header = 'H';   // 8-bit, 108-byte header, the table after it
inline constexpr char kvpic_short_rows = 'S';    // 8-bit, half the rows
inline constexpr char kvpic_no_table = 'U';      // 8-bit, biClrUsed 0x7FFFFFFF, no colour table
inline constexpr char kvpic_few_colours = 'Q';   // 8-bit, biClrUsed 16, 16 colours
inline constexpr char kvpic_big_claim = 'B';     // 24-bit, claims 4000 x 3000, blocks of the file's size
inline constexpr char kvpic_cut_header = 'T';    // an info block of 20 bytes
inline constexpr char kvpic_overflow = 'O';      // 8-bit, biClrUsed 0x40000001, biSizeImage 0xFFFFFFFF
inline constexpr char kvpic_huge = 'W';          // 24-bit, claims 0x7FFFFFFF x 0x7FFFFFFF
inline constexpr char kvpic_bitfields = 'F';     // 16-bit, 5-6-5 masks after the header
inline constexpr char kvpic_no_pixels = 'E';     // success, but no pixel block
inline constexpr char kvpic_top_down = 'D';      // 24-bit, a negative height: the rows top row first
inline constexpr char kvpic_fault = 'X';         // GetPicture faults: it writes through a bad pointer
inline constexpr char kvpic_never = 'Z';         // GetPicture never returns

struct KvpicDelivery {
    char mode;
    int width;
    int height;
    unsigned bits;
    DWORD stride;            // of the delivered rows
    DWORD file_pixel_bytes;  // in the file, after its header
    BITMAPINFOHEADER header;
    DWORD info_bytes;  // the info block's size
    DWORD table_offset;
    DWORD table_entries;  // written as far as the info block holds them
    DWORD pixel_bytes;    // the pixel block's size; 0: none
};

inline unsigned kvpic_bits(char mode) {
    switch (mode) {
    case kvpic_palette: case kvpic_long_header: case kvpic_short_rows: case kvpic_overflow:
    case kvpic_no_table: case kvpic_few_colours: return 8;
    case kvpic_bitfields: return 16;
    default: return 24;
    }
}

inline KvpicDelivery kvpic_delivery(char mode, int width, int height) {
    KvpicDelivery d{};
    d.mode = mode;
    d.width = width;
    d.height = height;
    d.bits = kvpic_bits(mode);
    d.stride = (DWORD(width) * d.bits + 31) / 32 * 4;
    d.file_pixel_bytes = DWORD(width) * DWORD(height) * (d.bits / 8);
    d.header.biSize = 40;
    d.header.biWidth = width;
    d.header.biHeight = height;
    d.header.biPlanes = 1;
    d.header.biBitCount = WORD(d.bits);
    d.header.biCompression = BI_RGB;
    d.header.biSizeImage = d.stride * DWORD(height);
    d.header.biClrUsed = d.bits == 8 ? 256 : 0;
    d.table_offset = 40;
    d.table_entries = d.bits == 8 ? 256 : 0;
    d.info_bytes = 40 + 4 * d.table_entries;
    d.pixel_bytes = d.stride * DWORD(height);
    switch (mode) {
    case kvpic_colours_24:
        d.header.biClrUsed = 256;
        d.header.biSizeImage = 0;
        break;
    case kvpic_long_header:
        d.header.biSize = 108;
        d.table_offset = 108;
        d.info_bytes = 108 + 4 * 256;
        break;
    case kvpic_short_rows:
        d.pixel_bytes = d.stride * DWORD(height / 2);
        break;
    case kvpic_no_table:
        d.header.biClrUsed = 0x7FFFFFFF;
        d.info_bytes = 40;
        break;
    case kvpic_few_colours:
        d.header.biClrUsed = 16;
        d.table_entries = 16;
        d.info_bytes = 40 + 4 * 16;
        break;
    case kvpic_big_claim:
        d.header.biWidth = 4000;
        d.header.biHeight = 3000;
        d.header.biSizeImage = 0;
        break;
    case kvpic_cut_header:
        d.info_bytes = 20;
        break;
    case kvpic_overflow:
        d.header.biClrUsed = 0x40000001;
        d.header.biSizeImage = 0xFFFFFFFF;
        break;
    case kvpic_huge:
        d.header.biWidth = d.header.biHeight = 0x7FFFFFFF;
        d.header.biSizeImage = 0;
        break;
    case kvpic_bitfields:
        d.header.biCompression = BI_BITFIELDS;
        d.table_entries = 3;
        d.info_bytes = 52;
        break;
    case kvpic_no_pixels:
        d.pixel_bytes = 0;
        break;
    case kvpic_top_down:
        d.header.biHeight = -height;
        break;
    }
    return d;
}

// Colour table entry i, or mask i of a bit-field picture.
inline DWORD kvpic_table_entry(const KvpicDelivery& d, DWORD i) {
    if (d.bits == 16) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        return masks[i];
    }
    return i | (255 - i) << 8 | (i / 2) << 16;  // blue, green, red
}

// The rows as delivered, padded, bottom-up (top-down for a negative height),
// into size bytes.
inline void kvpic_rows(const KvpicDelivery& d, const BYTE* file_pixels, BYTE* out, DWORD size) {
    std::memset(out, 0, size);
    const DWORD row_bytes = DWORD(d.width) * (d.bits / 8);
    for (int r = 0; r < d.height; ++r) {
        const DWORD at = DWORD(r) * d.stride;
        if (at >= size) break;
        const int file_row = d.header.biHeight < 0 ? r : d.height - 1 - r;
        std::memcpy(out + at, file_pixels + DWORD(file_row) * row_bytes,
                    row_bytes < size - at ? row_bytes : size - at);
    }
}
