/*
 * Byte-level helpers for code page 932 text: a lead-byte test, ASCII lowercasing, and a bounded
 * comparison that steps over each double-byte character as one unit and counts it once against the
 * limit.
 */
#include "shell/sjis_text.h"

int sjis_is_lead(BYTE byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

BYTE ascii_lower(BYTE byte) { return byte >= 'A' && byte <= 'Z' ? BYTE(byte - 'A' + 'a') : byte; }

int sjis_strncmp(const char* a, const char* b, int limit, int fold) {
    if (limit == 0) return 0;
    const auto* x = reinterpret_cast<const BYTE*>(a);
    const auto* y = reinterpret_cast<const BYTE*>(b);
    for (int count = 0;;) {
        if (sjis_is_lead(*x)) {
            // Only a lead byte in a against a single byte in b gives -1; the reverse case falls
            // through to the single-byte comparisons below.
            if (!sjis_is_lead(*y)) return -1;
            if (*x != *y) return int(*x) - int(*y);
            ++x;
            ++y;
            if (*x != *y) return int(*x) - int(*y);
        } else if (fold) {
            // Folded bytes are compared as signed chars, so a byte of 0x80 or above orders below
            // ASCII here, unlike the unfolded branch.
            const int d = int(static_cast<signed char>(ascii_lower(*x))) - int(static_cast<signed char>(ascii_lower(*y)));
            if (d) return d;
        } else if (*x != *y) {
            return int(*x) - int(*y);
        }
        // Both texts are equal up to here, so one terminator ends both.
        if (*x == 0) return 0;
        ++x;
        ++y;
        if (++count == limit) return 0;
    }
}
