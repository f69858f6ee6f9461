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
