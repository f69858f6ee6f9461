// Transparency as Korvane shows it: a picture with alpha is laid over black.
#pragma once

#include <cstddef>

#include "host/win32_api.h"

// Colour C with alpha A over black: C x A / 255 rounded to nearest. The
// rule's special cases (A = 255 keeps C, A = 0 gives 0) come out of the
// formula itself, so there is no branch and the loops vectorise.
inline BYTE over_black(unsigned color, unsigned alpha) {
    unsigned t = color * alpha + 128;
    return BYTE((t + (t >> 8)) >> 8);
}

// Blue, green, red, alpha pixels in place: each colour laid over black, the
// fourth byte left as it is (the scaler reads only the colours).
inline void lay_pixels_over_black(BYTE* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned alpha = pixels[3];
        pixels[0] = over_black(pixels[0], alpha);
        pixels[1] = over_black(pixels[1], alpha);
        pixels[2] = over_black(pixels[2], alpha);
    }
}
