#include "view/cell_text.h"

#include <cstdio>

void FormatSizeText(std::uint32_t sizeHigh, std::uint32_t sizeLow, char* text) {
    std::uint64_t bytes = (std::uint64_t(sizeHigh) << 32) | sizeLow;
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
