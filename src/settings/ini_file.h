// Typed values in an INI file through the profile functions.
#pragma once

#include <windows.h>

// The number a key holds, read as the profile functions read one (decimal,
// an optional sign, up to the first character that is no digit; no digit
// at all is 0), but a missing or empty key, and a number beyond 32 bits,
// give `fallback` rather than a wrapped value.
int ini_read_int(const char* section, const char* key, int fallback, const char* file);
int ini_number_of(const char* text, int fallback);

// Writes the value as signed decimal text.
int ini_write_int(const char* section, const char* key, int value, const char* file);

// The caption font in its text form (settings/font_text.h); a missing or
// malformed value reads as the default font.
void ini_read_font(const char* section, const char* key, LOGFONTA* font, const char* file);
int ini_write_font(const char* section, const char* key, const LOGFONTA* font, const char* file);
