// The floor for JPEG thumbnails: libjpeg-turbo's own 1/8 decode of each file,
// in one process, with the decoder settings of Korvane's JPEG reader (fast
// integer transform, fancy upsampling asked for, no block smoothing) and the
// samples dropped as they come. scripts/bench times it against the thumbnail
// tool on the same files.
//
//   jpeg_floor_bench FILE...
#include <cstdio>

#include "floor_bench_main.h"
#include "jpeg_floor_decode.h"

namespace {

// 1 when the file decoded.
int decode_at_one_eighth(std::FILE* file, unsigned long* checksum) {
    jpeg_decompress_struct decoder{};
    FloorErrorManager error;
    decoder.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = floor_error_exit<true>;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        return 0;
    }
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);
    set_floor_parameters(&decoder);
    jpeg_start_decompress(&decoder);
    JSAMPARRAY row = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                                  decoder.output_width * decoder.output_components, 1);
    while (decoder.output_scanline < decoder.output_height) {
        if (jpeg_read_scanlines(&decoder, row, 1) != 1) break;
        *checksum += row[0][0];  // keeps the decode from being thrown away
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    return 1;
}

}  // namespace

int main(int argc, char** argv) { return run_floor_bench("jpeg_floor_bench", argc, argv, decode_at_one_eighth); }
