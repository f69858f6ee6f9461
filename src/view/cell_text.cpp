/*
 * Formats the two caption texts of a cell into caller buffers of kCellTextSize chars, and picks a
 * caption colour that can be read on a fill by comparing the luminance contrast of the two
 * colours.
 */
#include "view/cell_text.h"

#include <cmath>
#include <cstdio>

void FormatSizeText(std::uint32_t sizeHigh, std::uint32_t sizeLow, char* text) {
    std::uint64_t bytes = (std::uint64_t(sizeHigh) << 32) | sizeLow;
    // Rounds up to whole kilobytes: 1 byte gives 1 KB, 1024 bytes 1 KB and 1025 bytes 2 KB.
    std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    text[0] = '\0';
    if (kilobytes == 0) return;
    // Unsigned 64-bit so that files beyond 2^31 megabytes still read right.
    if (kilobytes <= 1024)
        std::snprintf(text, kCellTextSize, "%lluKB", static_cast<unsigned long long>(kilobytes));
    else
        std::snprintf(text, kCellTextSize, "%lluMB", static_cast<unsigned long long>(kilobytes / 1024));
}

void FormatDimensionsText(int width, int height, char* text) {
    text[0] = '\0';
    if (width != 0 && height != 0) std::snprintf(text, kCellTextSize, "%dx%d", width, height);
}

namespace {

// Relative luminance of a 0x00BBGGRR colour, 0 to 1, in sRGB.
double luminance(std::uint32_t colour) {
    auto linear = [](std::uint32_t channel) {
        const double c = double(channel & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // Each channel is taken off the sRGB curve first. Red is the low byte, so the 0.2126 weight
    // applies to colour itself and the blue weight to colour >> 16.
    return 0.2126 * linear(colour) + 0.7152 * linear(colour >> 8) + 0.0722 * linear(colour >> 16);
}

double contrast(double a, double b) { return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05); }

}  // namespace

std::uint32_t legible_text_colour(std::uint32_t wanted, std::uint32_t fill) {
    const double background = luminance(fill);
    if (contrast(luminance(wanted), background) >= 1.5) return wanted;
    // Black wins a tie. On a fill of luminance 0.2, black gives 5.0 and white 4.2, so black is
    // drawn.
    return contrast(0.0, background) >= contrast(1.0, background) ? 0x000000u : 0xFFFFFFu;
}
