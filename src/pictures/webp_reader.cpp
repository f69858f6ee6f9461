#include "pictures/webp_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>

#include "pictures/frame_placement.h"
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

// Where a decode writes: rows of `stride` bytes, the top one last (bottom-up,
// as a DIB).
struct WebpOutput {
    BYTE* pixels;  // the first (bottom) row
    int stride;
    std::size_t size;
};

// The decoder turns the output's fields round for the flip: set afresh for
// each decode.
void set_output(WebPDecoderConfig* config, const WebpOutput& output) {
    WebPInitDecBuffer(&config->output);
    config->output.colorspace = MODE_BGRA;
    config->output.is_external_memory = 1;
    config->output.u.RGBA.rgba = output.pixels;
    config->output.u.RGBA.stride = output.stride;
    config->output.u.RGBA.size = output.size;
}

// A thread that can be stopped feeds the decoder this much at a time and
// looks at its stop in between: some milliseconds of decoding. Lossless
// streams hold more pixels a byte, and each step costs the lossless
// decoder a few rows done again.
constexpr std::size_t kStoppableLossyStep = std::size_t(64) << 10;
constexpr std::size_t kStoppableLosslessStep = std::size_t(256) << 10;

std::size_t stoppable_step(const std::uint8_t* bytes, std::size_t size) {
    WebPBitstreamFeatures features;
    const int lossless = WebPGetFeatures(bytes, size, &features) == VP8_STATUS_OK && features.format == 2;
    return lossless ? kStoppableLosslessStep : kStoppableLossyStep;
}

// Decodes the bitstream (a file, or an animation frame's chunks) into the
// output; the rows decoded from the top: all of them, or for a stream cut
// short those it holds. 0 when it cannot be decoded or the stop was seen.
// The incremental decoder gives the same pixels as the whole-stream one.
int decode_rows(const std::uint8_t* bytes, std::size_t size, WebPDecoderConfig* config, const WebpOutput& output,
                int height, const PictureScratch* scratch) {
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    if (!scratch || !scratch->stop) {
        set_output(config, output);
        status = WebPDecode(bytes, size, config);
        WebPFreeDecBuffer(&config->output);
        if (status == VP8_STATUS_OK) return height;
        if (status != VP8_STATUS_NOT_ENOUGH_DATA) return 0;
    }
    // Incrementally: for a stream cut short, the rows it holds; for a thread
    // that can be stopped, a step at a time.
    set_output(config, output);
    WebPIDecoder* incremental = WebPIDecode(nullptr, 0, config);
    if (!incremental) return 0;
    const int stoppable = scratch && scratch->stop;
    const std::size_t step = stoppable ? stoppable_step(bytes, size) : size;
    std::size_t fed = stoppable ? 0 : size;
    status = VP8_STATUS_SUSPENDED;
    do {
        if (scratch_stopped(scratch)) {
            status = VP8_STATUS_USER_ABORT;
            break;
        }
        fed = size - fed > step ? fed + step : size;
        status = WebPIUpdate(incremental, bytes, fed);
    } while (status == VP8_STATUS_SUSPENDED && fed < size);
    int rows = status == VP8_STATUS_OK ? height : 0;
    if (status == VP8_STATUS_SUSPENDED) {
        int last_row = 0, w = 0, h = 0, stride = 0;
        if (WebPIDecGetRGB(incremental, &last_row, &w, &h, &stride)) rows = last_row;
    }
    WebPIDelete(incremental);
    WebPFreeDecBuffer(&config->output);
    return rows > 0 && rows <= height ? rows : 0;
}

// A still picture decoded at width x height into the block's bottom-up
// rows. A file cut short keeps the rows it holds.
int decode_still(const EncodedFile& encoded, const WebPBitstreamFeatures& features, int width, int height,
                 BYTE* pixels, const PictureScratch* scratch) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return 0;
    if (width != features.width || height != features.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    config.options.flip = 1;  // bottom-up, as a DIB
    const WebpOutput output{pixels, width * 4, std::size_t(width) * 4 * std::size_t(height)};
    const int rows = decode_rows(encoded.bytes, encoded.size, &config, output, height, scratch);
    if (rows <= 0) return 0;
    // The rows below the last one decoded (at the block's start) are black.
    std::memset(pixels, 0, std::size_t(height - rows) * std::size_t(width) * 4);
    return 1;
}

// An animation frame's chunks decoded whole into the output, as the
// animation decoder decodes a first frame onto its cleared canvas.
int decode_frame(const WebPIterator& frame, const WebpOutput& output, const PictureScratch* scratch) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return 0;
    config.options.flip = 1;
    return decode_rows(frame.fragment.bytes, frame.fragment.size, &config, output, frame.height, scratch) ==
           frame.height;
}

struct WebpDemux {
    WebPDemuxer* demux = nullptr;
    WebPIterator frame{};
    int has_frame = 0;
    ~WebpDemux() {
        if (has_frame) WebPDemuxReleaseIterator(&frame);
        WebPDemuxDelete(demux);
    }
};

// An animation's first frame on its canvas, or with a box and a frame that
// is a small part of a vast canvas, on the canvas fitted into the box. The
// canvas counts against the data of all the frames.
int decode_animation(const EncodedFile& encoded, const WebPBitstreamFeatures& features, int box_width,
                     int box_height, PictureScratch* scratch, ScratchPicture* picture) {
    const WebPData data{encoded.bytes, encoded.size};
    WebpDemux demux;
    demux.demux = WebPDemux(&data);
    if (!demux.demux) return 0;
    const std::uint64_t width = WebPDemuxGetI(demux.demux, WEBP_FF_CANVAS_WIDTH);
    const std::uint64_t height = WebPDemuxGetI(demux.demux, WEBP_FF_CANVAS_HEIGHT);
    if (width != std::uint64_t(features.width) || height != std::uint64_t(features.height)) return 0;
    demux.has_frame = WebPDemuxGetFrame(demux.demux, 1, &demux.frame);
    const WebPIterator& frame = demux.frame;
    if (!demux.has_frame || frame.width <= 0 || frame.height <= 0) return 0;
    if (!within_budget(width * height, webp_picture_bytes(encoded.bytes, encoded.size), webp_pixels_per_byte,
                       webp_free_pixels)) {
        return 0;
    }
    const int placed = frame_is_placed(width, height, std::uint64_t(frame.width), std::uint64_t(frame.height),
                                       box_width, box_height) && scratch;
    const std::uint64_t block_width = placed ? std::uint64_t(frame.width) : width;
    const std::uint64_t block_height = placed ? std::uint64_t(frame.height) : height;
    const std::uint64_t pixel_bytes = block_width * block_height * 4;
    if (pixel_bytes > packed_dib_max_bytes) return 0;
    const std::size_t block_bytes = std::size_t(40 + pixel_bytes);
    void* block = take_picture_block(scratch, block_bytes);
    if (!block) return 0;
    BYTE* pixels = static_cast<BYTE*>(block) + 40;
    // The canvas starts transparent; the frame's bottom row goes where the
    // canvas's bottom-up rows put it.
    const std::size_t stride = std::size_t(block_width) * 4;
    const std::uint64_t left = placed ? 0 : std::uint64_t(frame.x_offset);
    const std::uint64_t below = placed ? 0 : height - std::uint64_t(frame.y_offset) - std::uint64_t(frame.height);
    if (!placed) std::memset(pixels, 0, std::size_t(pixel_bytes));
    const WebpOutput output{pixels + std::size_t(below) * stride + std::size_t(left) * 4, int(stride),
                            stride * std::size_t(frame.height - 1) + std::size_t(frame.width) * 4};
    if (!decode_frame(frame, output, scratch)) {
        drop_picture_block(scratch, block);
        return 0;
    }
    lay_pixels_over_black(pixels, std::size_t(pixel_bytes / 4));
    packed_dib_write_32_bit_header(block, LONG(block_width), LONG(block_height), pixel_bytes);
    if (placed) {
        const FramePlace place{frame.x_offset, frame.y_offset, int(width), int(height)};
        return place_frame_in_fitted_canvas(block, block_bytes, frame.width, frame.height, place, box_width,
                                            box_height, scratch, picture);
    }
    *picture = ScratchPicture{block, block_bytes, LONG(width), LONG(height)};
    return 1;
}

// Decodes the file into a block from scratch when given, else a fresh
// GlobalAlloc block, the still picture fitted into the box when it has two
// sides. 0 when refused.
int decode_webp(std::FILE* file, int box_width, int box_height, PictureScratch* scratch, ScratchPicture* result) {
    EncodedFile encoded;
    encoded.scratch = scratch;
    if (!read_whole_file(file, &encoded)) return 0;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(encoded.bytes, encoded.size, &features) != VP8_STATUS_OK) return 0;
    if (features.width <= 0 || features.height <= 0) return 0;
    if (features.has_animation) return decode_animation(encoded, features, box_width, box_height, scratch, result);
    const std::uint64_t pixels = std::uint64_t(features.width) * std::uint64_t(features.height);
    if (!within_budget(pixels, webp_picture_bytes(encoded.bytes, encoded.size), webp_pixels_per_byte,
                       webp_free_pixels)) {
        return 0;
    }

    const ThumbnailSize fitted = fit_into_box(features.width, features.height, box_width, box_height);
    const int width = fitted.width, height = fitted.height;
    const std::uint64_t pixel_bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (pixel_bytes > packed_dib_max_bytes) return 0;
    const std::size_t block_bytes = std::size_t(40 + pixel_bytes);
    void* block = take_picture_block(scratch, block_bytes);
    if (!block) return 0;
    BYTE* target = static_cast<BYTE*>(block) + 40;
    if (!decode_still(encoded, features, width, height, target, scratch)) {
        drop_picture_block(scratch, block);
        return 0;
    }
    if (features.has_alpha) lay_pixels_over_black(target, std::size_t(pixel_bytes / 4));
    packed_dib_write_32_bit_header(block, width, height, pixel_bytes);
    *result = ScratchPicture{block, block_bytes, features.width, features.height};
    return 1;
}

}  // namespace

PackedDib read_webp(std::FILE* file) {
    ScratchPicture picture{};
    return decode_webp(file, 0, 0, nullptr, &picture) ? picture.block : nullptr;
}

int read_webp_to_scratch(std::FILE* file, int box_width, int box_height, PictureScratch* scratch,
                         ScratchPicture* picture) {
    return decode_webp(file, box_width, box_height, scratch, picture);
}
