#include "shell/sjis_text.h"

#include <gtest/gtest.h>

TEST(SjisText, LeadBytesAreThoseOfCodePage932) {
    for (int byte = 0; byte < 256; ++byte) {
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        EXPECT_EQ(sjis_is_lead(BYTE(byte)), lead ? 1 : 0) << byte;
    }
}

TEST(SjisText, AsciiLowerTouchesOnlyCapitals) {
    for (int byte = 0; byte < 256; ++byte) {
        const int expected = byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
        EXPECT_EQ(ascii_lower(BYTE(byte)), expected) << byte;
    }
}

TEST(SjisText, Strncmp) {
    struct Case {
        const char* a;
        const char* b;
        int limit;
        int fold;
        int sign;  // of the result
    } cases[] = {
        {"abc", "abd", 0, 0, 0},
        {"abc", "abc", 10, 0, 0},
        {"abc", "abd", 2, 0, 0},
        {"abc", "abd", 3, 0, -1},
        {"ABC", "abc", 3, 1, 0},
        {"ABC", "abc", 3, 0, -1},
        {"ab", "abc", 5, 0, -1},
        {"abc", "ab", 5, 0, 1},
        // A double-byte character counts once against the limit.
        {"\x82\xA0x", "\x82\xA0y", 1, 0, 0},
        {"\x82\xA0x", "\x82\xA0y", 2, 0, -1},
        // Trail bytes in the ASCII range are never folded.
        {"\x82\x41", "\x82\x61", 2, 1, -1},
        // A lead byte against a single byte.
        {"\x82\xA0", "a", 1, 0, -1},
        {"\x82\xA0", "\x83\xA0", 1, 0, -1},
        // A lead byte cut off by the terminator on both sides.
        {"\x82", "\x82", 5, 0, 0},
        // Folding compares signed bytes, the plain compare unsigned ones.
        {"a", "\xA1", 1, 1, 1},
        {"a", "\xA1", 1, 0, -1},
    };
    for (const Case& c : cases) {
        const int result = sjis_strncmp(c.a, c.b, c.limit, c.fold);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b << " limit " << c.limit;
    }
    EXPECT_EQ(sjis_strncmp("\x82\xA0", "\x82\xA4", 1, 0), 0xA0 - 0xA4);
}
