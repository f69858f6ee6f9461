// Counts the heap bytes the process holds while a piece of code runs, so a
// test can show that a crafted picture stays cheap. The host build counts
// through AddressSanitizer's allocator hooks (every library, and the
// GlobalAlloc and DIB section stand-ins); the Windows builds wrap the C
// runtime's malloc family at link time (libjpeg, libpng, zlib and Korvane's
// own malloc), which leaves GlobalAlloc and DIB sections uncounted there.
#pragma once

#include <cstdint>

// 0 when this build cannot count.
int allocation_meter_available();

// Starts counting from now; peak_bytes is the most held at once since.
void allocation_meter_start();
std::uint64_t allocation_meter_peak_bytes();
