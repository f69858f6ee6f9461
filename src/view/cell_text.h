// The size and dimensions lines of a cell, also shown in the status bar.
#pragma once

#include <cstdint>

// Room for either text with its terminator.
inline constexpr int kCellTextSize = 32;

// FormatSizeText: the file size rounded up to whole kilobytes, "%dKB" up to
// 1024 KB and whole megabytes ("%dMB", truncated) above; empty for 0 bytes.
void FormatSizeText(std::uint32_t sizeHigh, std::uint32_t sizeLow, char* text);

// FormatDimensionsText: "%dx%d", width first; empty unless both are non-zero.
void FormatDimensionsText(int width, int height, char* text);

// The colour a caption is drawn in on a cell's fill (both 0x00BBGGRR):
// wanted itself unless the two are too close in lightness to be read apart
// (a contrast ratio below 1.5), then black or white, whichever stands out
// more. The configured colours stay as they are; only the drawing differs.
std::uint32_t legible_text_colour(std::uint32_t wanted, std::uint32_t fill);
