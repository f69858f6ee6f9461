// The caption font as text: the thirteen numeric fields of a LOGFONTA in
// declaration order as signed decimals, a comma, and the face name in double
// quotes with its own doubled, e.g. -15,0,0,0,400,0,0,0,128,1,2,1,1,"face".
// What is written reads back as the same font, so the text never drifts
// from exit to exit.
#pragma once

#include <cstddef>

#include "host/win32_api.h"

// Room for any font text font_text_write makes (the settings read the value
// with a buffer of 511 characters).
inline constexpr std::size_t kFontTextSize = 511;

// -15,0,0,0,400,0,0,0,128,1,2,1,1 with the face "ＭＳ Ｐゴシック".
void default_font(LOGFONTA* font);

// Fills the font from its text. Exactly thirteen numbers and a non-empty
// face name give that font; anything else gives the default font. Numbers
// read as atoi does (not a number: 0); the byte fields keep their low byte.
void font_text_read(const char* text, LOGFONTA* font);

// Writes the font's text into out (size bytes); 0 when it does not fit. A
// face of nothing but double quotes is written without the enclosing ones.
int font_text_write(const LOGFONTA* font, char* out, std::size_t size);
