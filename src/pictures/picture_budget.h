// What a picture file may cost: the readers refuse a picture whose memory
// and work are out of all proportion to the bytes its file holds, so a tiny
// crafted file cannot take a gigabyte and seconds from every picture after it.
#pragma once

#include <cstdint>
#include <cstdio>

// Bytes from the stream's position to its end (the position is kept), or
// UINT64_MAX when the stream cannot tell.
std::uint64_t stream_bytes_left(std::FILE* file);

// The stream's position in 64 bits (long is 32-bit on Windows), -1 when it
// cannot tell; going back to one, 1 when done.
std::int64_t stream_position(std::FILE* file);
int stream_seek_to(std::FILE* file, std::int64_t position);

// Padding weighs nothing: a claim is weighed against the bytes that can
// carry picture data, not against comments, unknown chunks or bytes after
// the end. These count them from the stream's position (which is kept), at
// most `file_bytes` (stream_bytes_left).
//
// JPEG: all but the comment and application segments before the first
// scan (Exif, its thumbnail, colour profiles) and what follows the last
// end-of-image marker behind it.
std::uint64_t jpeg_picture_bytes(std::FILE* file, std::uint64_t file_bytes);
// GIF, at the first byte after a frame's descriptor (where giflib leaves
// the stream): the frame's own coded data, its data sub-blocks.
std::uint64_t gif_frame_data_bytes(std::FILE* file);
// WebP, the whole file in memory: the bitstream chunks (VP8, VP8L, ALPH),
// those inside the frames of an animation included, as much of each as the
// file holds.
std::uint64_t webp_picture_bytes(const std::uint8_t* bytes, std::size_t size);

// BMP rows: a file cut short still shows with its missing rows black, but it
// must supply an eighth of its pixel bytes; pictures of up to 1 MiB show
// however short the file is.
inline constexpr std::uint64_t bmp_missing_share = 8;
inline constexpr std::uint64_t bmp_free_pixel_bytes = std::uint64_t(1) << 20;

// Run-length BMPs: two stream bytes paint at most 255 pixels, so a picture
// larger than 256 pixels per stream byte (twice what the stream can paint,
// for a file cut short) is mostly what no stream byte drew.
inline constexpr std::uint64_t rle_pixels_per_byte = 256;
inline constexpr std::uint64_t rle_free_pixels = std::uint64_t(1) << 20;

// JPEG: Huffman coding spends at least a bit per 8 x 8 block and scan, so a
// whole file holds at most about 512 pixels a byte; twice that leaves room
// for a file cut short.
inline constexpr std::uint64_t jpeg_pixels_per_byte = 1024;
inline constexpr std::uint64_t jpeg_free_pixels = std::uint64_t(1) << 22;
// libjpeg's own memory (the whole-picture coefficients of a progressive
// file) and progressive scans: real files have about ten; each scan costs a
// pass over the whole picture.
inline constexpr long jpeg_max_memory = 256L << 20;
inline constexpr int jpeg_max_scans = 100;

// PNG: deflate expands a byte to at most 1032, so a block larger than that
// many times the file cannot be real picture data.
inline constexpr std::uint64_t png_bytes_per_byte = 1032;
inline constexpr std::uint64_t png_free_block_bytes = std::uint64_t(64) << 20;

// GIF: an LZW code of at most 12 bits stands for at most 4096 pixels, so a
// frame's data holds fewer than 2731 pixels a byte; the rest of a frame's
// screen costs no bytes at all, so the whole screen counts against the data
// of the frame shown.
inline constexpr std::uint64_t gif_pixels_per_byte = 4096;
inline constexpr std::uint64_t gif_free_pixels = std::uint64_t(1) << 22;

// WebP: a lossless picture of one colour costs next to nothing at any size,
// so no bound follows from the format; real pictures, flat graphics
// included, stay far below 1024 pixels a byte. An animation's canvas counts
// against the data of all its frames.
inline constexpr std::uint64_t webp_pixels_per_byte = 1024;
inline constexpr std::uint64_t webp_free_pixels = std::uint64_t(1) << 22;

// A first frame that is a small part of a vast canvas (a GIF's screen, an
// animated WebP's canvas) is placed into the fitted picture, the canvas
// never made: a canvas above this many bytes, at least this many times the
// frame's pixels. Smaller canvases are made as they always were.
inline constexpr std::uint64_t placed_canvas_bytes = std::uint64_t(64) << 20;
inline constexpr std::uint64_t placed_canvas_per_frame = 4;

// The system's decoders read formats Korvane does not know (fax TIFFs pack
// a page into a few hundred bytes): a generous allowance, then the same
// proportion.
inline constexpr std::uint64_t system_pixels_per_byte = 1024;
inline constexpr std::uint64_t system_free_pixels = std::uint64_t(1) << 24;

// 1 when cost is within `per_byte` times the file's bytes plus `free_cost`.
inline int within_budget(std::uint64_t cost, std::uint64_t file_bytes, std::uint64_t per_byte, std::uint64_t free_cost) {
    if (cost <= free_cost) return 1;
    return file_bytes >= (cost - free_cost + per_byte - 1) / per_byte;
}
