// Shift-JIS aware text pieces.
#pragma once

#include "host/win32_api.h"

// 1 for the lead bytes of code page 932, 0x81-0x9F and 0xE0-0xFC (what the
// system's IsDBCSLeadByte says there). 0x80 is a character of its own.
int sjis_is_lead(BYTE byte);
// 'A'-'Z' to 'a'-'z'; every other byte unchanged.
BYTE ascii_lower(BYTE byte);
// Compares at most limit characters, a double-byte character counting as
// one; 0 when they match, else a signed difference. With fold, ASCII
// letters compare without case; double-byte characters never fold.
int sjis_strncmp(const char* a, const char* b, int limit, int fold);
