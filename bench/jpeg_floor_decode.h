// The floor's decoder settings, shared by the JPEG benchmarks so they measure
// the same decode: Korvane's JPEG reader at 1/8 (fast integer transform,
// fancy upsampling asked for, no block smoothing).
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct FloorErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Error exit back to the caller's setjmp; `say` prints libjpeg's message first.
template <bool say>
[[noreturn]] void floor_error_exit(j_common_ptr decoder) {
    if (say) (*decoder->err->output_message)(decoder);
    std::longjmp(reinterpret_cast<FloorErrorManager*>(decoder->err)->jump, 1);
}

// Call between jpeg_read_header and jpeg_start_decompress.
inline void set_floor_parameters(jpeg_decompress_struct* decoder) {
    decoder->scale_num = 1;
    decoder->scale_denom = 8;
    decoder->dct_method = JDCT_IFAST;
    decoder->do_fancy_upsampling = TRUE;
    decoder->do_block_smoothing = FALSE;
}
