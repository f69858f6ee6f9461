/*
 * Reads and writes typed INI values through the Windows profile string functions. Numbers are
 * parsed by ini_number_of, so a blank key or an overflow gives the fallback. Fonts are stored as
 * the text that font_text_read and font_text_write convert.
 */
#include "settings/ini_file.h"

#include "settings/font_text.h"

int ini_number_of(const char* text, int fallback) {
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return fallback;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Accumulation stops just past 2147483648, the magnitude of INT_MIN, so value never
        // overflows. "-2147483648" still reads as INT_MIN, while "2147483648" fails at the range
        // check below.
        if (value > 2147483648LL) return fallback;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return fallback;
    return int(value);
}

int ini_read_int(const char* section, const char* key, int fallback, const char* file) {
    // Longer than any 32-bit number: the cut text still overflows.
    char text[64] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
    return ini_number_of(text, fallback);
}

int ini_write_int(const char* section, const char* key, int value, const char* file) {
    char text[16];
    wsprintfA(text, "%d", value);
    return WritePrivateProfileStringA(section, key, text, file) ? 1 : 0;
}

void ini_read_font(const char* section, const char* key, LOGFONTA* font, const char* file) {
    char text[kFontTextSize] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
    font_text_read(text, font);
}

int ini_write_font(const char* section, const char* key, const LOGFONTA* font, const char* file) {
    char text[kFontTextSize];
    // Nothing is written when the text would not fit, so the stored value stays.
    if (!font_text_write(font, text, sizeof text)) return 0;
    return WritePrivateProfileStringA(section, key, text, file) ? 1 : 0;
}
