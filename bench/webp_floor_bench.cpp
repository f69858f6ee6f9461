// The floor for WebP thumbnails: libwebp's own scaled decode of each file to
// the size it fits into a 128 x 128 box, as dwebp -scale does it, in one
// process, into memory of its own, nothing written. scripts/bench times it
// against the thumbnail tool on the same files.
//
//   webp_floor_bench FILE...
#include <cstdio>
#include <vector>

#include <webp/decode.h>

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

int main(int argc, char** argv) {
    int failed = 0;
    unsigned long checksum = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (!file || !decode_scaled(file, &checksum)) {
            std::fprintf(stderr, "webp_floor_bench: cannot decode %s\n", argv[i]);
            failed = 1;
        }
        if (file) std::fclose(file);
    }
    std::printf("%d files, checksum %lu\n", argc - 1, checksum);
    return failed;
}
