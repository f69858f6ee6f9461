// The floor for WebP thumbnails: libwebp's own scaled decode of each file to
// the size it fits into a 128 x 128 box, as dwebp -scale does it, in one
// process, into memory of its own, nothing written. scripts/bench times it
// against the thumbnail tool on the same files.
//
//   webp_floor_bench FILE...
#include <cstdio>
#include <vector>

#include <webp/decode.h>

#include "floor_bench_main.h"
#include "pictures/picture_loader.h"

namespace {

// 1 when the file decoded.
int decode_scaled(std::FILE* file, unsigned long* checksum) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return 0;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK) return 0;
    const ThumbnailSize size = fit_into_box(config.input.width, config.input.height, 128, 128);
    config.options.use_scaling = 1;
    config.options.scaled_width = size.width;
    config.options.scaled_height = size.height;
    config.output.colorspace = MODE_BGRA;
    if (WebPDecode(bytes.data(), bytes.size(), &config) != VP8_STATUS_OK) return 0;
    *checksum += config.output.u.RGBA.rgba[0];  // keeps the decode from being thrown away
    WebPFreeDecBuffer(&config.output);
    return 1;
}

}  // namespace

int main(int argc, char** argv) { return run_floor_bench("webp_floor_bench", argc, argv, decode_scaled); }
