#include "pictures/webp_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>

#include "pictures/over_black.h"
#include "pictures/picture_budget.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"

namespace {

// The file's bytes, from the scratch when given, else memory of the read's own.
struct EncodedFile {
    PictureScratch* scratch = nullptr;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    ~EncodedFile() {
        if (!scratch) std::free(bytes);
    }
};

int read_whole_file(std::FILE* file, EncodedFile* encoded) {
    const std::uint64_t size = stream_bytes_left(file);
    // A RIFF file holds at most 4 GiB; none that large is a picture Korvane shows.
    if (size < 12 || size > packed_dib_max_bytes) return 0;
    encoded->size = std::size_t(size);
    encoded->bytes = static_cast<std::uint8_t*>(encoded->scratch ? scratch_take(&encoded->scratch->encoded, encoded->size)
                                                                 : std::malloc(encoded->size));
    return encoded->bytes && std::fread(encoded->bytes, 1, encoded->size, file) == encoded->size;
}

// A still picture decoded at width x height into the block's bottom-up
// rows. A file cut short is read again incrementally for the rows it holds.
int decode_still(const EncodedFile& encoded, const WebPBitstreamFeatures& features, int width, int height,
                 BYTE* pixels) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return 0;
    if (width != features.width || height != features.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    config.options.flip = 1;  // bottom-up, as a DIB
    // The decoder turns the output's fields round for the flip: set afresh for each decode.
    auto set_output = [&] {
        WebPInitDecBuffer(&config.output);
        config.output.colorspace = MODE_BGRA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels;
        config.output.u.RGBA.stride = width * 4;
        config.output.u.RGBA.size = std::size_t(width) * 4 * std::size_t(height);
    };
    set_output();
    const VP8StatusCode status = WebPDecode(encoded.bytes, encoded.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OK) return 1;
    if (status != VP8_STATUS_NOT_ENOUGH_DATA) return 0;

    set_output();
    WebPIDecoder* incremental = WebPIDecode(nullptr, 0, &config);
    if (!incremental) return 0;
    int rows = 0;
    if (WebPIUpdate(incremental, encoded.bytes, encoded.size) == VP8_STATUS_SUSPENDED) {
        int last_row = 0, w = 0, h = 0, stride = 0;
        if (WebPIDecGetRGB(incremental, &last_row, &w, &h, &stride)) rows = last_row;
    }
    WebPIDelete(incremental);
    WebPFreeDecBuffer(&config.output);
    if (rows <= 0 || rows > height) return 0;
    // The rows below the last one decoded (at the block's start) are black.
    std::memset(pixels, 0, std::size_t(height - rows) * std::size_t(width) * 4);
    return 1;
}

// An animation's first frame on its canvas, turned over into the block.
int decode_first_frame(const EncodedFile& encoded, int width, int height, BYTE* pixels) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return 0;
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{encoded.bytes, encoded.size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return 0;
    WebPAnimInfo info;
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    const int read = WebPAnimDecoderGetInfo(decoder, &info) && int(info.canvas_width) == width &&
                     int(info.canvas_height) == height && WebPAnimDecoderGetNext(decoder, &canvas, &timestamp);
    if (read) {
        const std::size_t stride = std::size_t(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::memcpy(pixels + std::size_t(height - 1 - y) * stride, canvas + std::size_t(y) * stride, stride);
        }
    }
    WebPAnimDecoderDelete(decoder);
    return read;
}

struct WebpDecode {
    void* block;
    std::size_t block_bytes;
    int width;  // the picture's own size
    int height;
};

// Decodes the file into a block from scratch when given, else a fresh
// GlobalAlloc block, the still picture fitted into the box when it has two
// sides. 0 when refused.
int decode_webp(std::FILE* file, int box_width, int box_height, PictureScratch* scratch, WebpDecode* result) {
    EncodedFile encoded;
    encoded.scratch = scratch;
    if (!read_whole_file(file, &encoded)) return 0;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(encoded.bytes, encoded.size, &features) != VP8_STATUS_OK) return 0;
    if (features.width <= 0 || features.height <= 0) return 0;
    const std::uint64_t pixels = std::uint64_t(features.width) * std::uint64_t(features.height);
    if (!within_budget(pixels, encoded.size, webp_pixels_per_byte, webp_free_pixels)) return 0;

    int width = features.width, height = features.height;
    if (!features.has_animation) {
        const ThumbnailSize fitted = fit_into_box(width, height, box_width, box_height);
        width = fitted.width;
        height = fitted.height;
    }
    const std::uint64_t pixel_bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (pixel_bytes > packed_dib_max_bytes) return 0;
    const std::size_t block_bytes = std::size_t(40 + pixel_bytes);
    void* block = take_picture_block(scratch, block_bytes);
    if (!block) return 0;
    BYTE* target = static_cast<BYTE*>(block) + 40;
    const int decoded = features.has_animation ? decode_first_frame(encoded, width, height, target)
                                               : decode_still(encoded, features, width, height, target);
    if (!decoded) {
        drop_picture_block(scratch, block);
        return 0;
    }
    // An animation's canvas starts transparent wherever its frame has alpha or not.
    if (features.has_alpha || features.has_animation) lay_pixels_over_black(target, std::size_t(pixel_bytes / 4));
    packed_dib_write_32_bit_header(block, width, height, std::uint64_t(width) * 4 * std::uint64_t(height));
    *result = WebpDecode{block, block_bytes, features.width, features.height};
    return 1;
}

}  // namespace

PackedDib read_webp(std::FILE* file) {
    WebpDecode decoded{};
    return decode_webp(file, 0, 0, nullptr, &decoded) ? decoded.block : nullptr;
}

int read_webp_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                         ScratchPicture* picture) {
    WebpDecode decoded{};
    if (!decode_webp(file, box_width, box_height, scratch, &decoded)) return 0;
    *picture = ScratchPicture{decoded.block, decoded.block_bytes, decoded.width, decoded.height};
    return 1;
}
