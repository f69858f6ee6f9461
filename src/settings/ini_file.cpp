#include "settings/ini_file.h"

#include "settings/font_text.h"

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
    if (!font_text_write(font, text, sizeof text)) return 0;
    return WritePrivateProfileStringA(section, key, text, file) ? 1 : 0;
}
