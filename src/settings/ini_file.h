// Typed values in an INI file through the profile functions.
#pragma once

#include <windows.h>

// Writes the value as signed decimal text.
int ini_write_int(const char* section, const char* key, int value, const char* file);

// The caption font in its text form (settings/font_text.h); a missing or
// malformed value reads as the default font.
void ini_read_font(const char* section, const char* key, LOGFONTA* font, const char* file);
int ini_write_font(const char* section, const char* key, const LOGFONTA* font, const char* file);
