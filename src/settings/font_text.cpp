#include "settings/font_text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/comma_list.h"
#include "shell/sjis_text.h"

namespace {

// "ＭＳ Ｐゴシック" in code page 932, which the face name is at run time
// whatever encoding this source file is read in.
constexpr char kDefaultFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

// atoi as the Windows runtime gives it: no number is 0, values beyond the
// int range stop at its ends; the same in every build.
int field_to_int(const char* field) {
    const long long value = std::strtoll(field, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

// Copies at most LF_FACESIZE - 1 bytes, never half of a double-byte character.
void copy_face(char (&face)[LF_FACESIZE], const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        const std::size_t step = sjis_is_lead(BYTE(text[length])) && text[length + 1] ? 2 : 1;
        if (length + step > LF_FACESIZE - 1) break;
        length += step;
    }
    std::memset(face, 0, sizeof face);
    std::memcpy(face, text, length);
}

}  // namespace

void default_font(LOGFONTA* font) {
    *font = LOGFONTA{};
    font->lfHeight = -15;
    font->lfWeight = 400;
    font->lfCharSet = 128;        // SHIFTJIS_CHARSET
    font->lfOutPrecision = 1;     // OUT_STRING_PRECIS
    font->lfClipPrecision = 2;    // CLIP_STROKE_PRECIS
    font->lfQuality = 1;          // DRAFT_QUALITY
    font->lfPitchAndFamily = 1;   // FIXED_PITCH
    std::memcpy(font->lfFaceName, kDefaultFace, sizeof kDefaultFace);
}

void font_text_read(const char* text, LOGFONTA* font) {
    int numbers[13];
    int count = 0;
    char* face = nullptr;
    const char* rest = text;
    while (rest && count < 13) {
        char* field = nullptr;
        rest = next_field(rest, &field);
        if (!field) break;
        numbers[count++] = field_to_int(field);
        GlobalFree(field);
    }
    if (count == 13 && rest) rest = next_field(rest, &face);

    if (count == 13 && face && face[0] != '\0') {
        LOGFONTA read{};
        read.lfHeight = numbers[0];
        read.lfWidth = numbers[1];
        read.lfEscapement = numbers[2];
        read.lfOrientation = numbers[3];
        read.lfWeight = numbers[4];
        read.lfItalic = BYTE(numbers[5]);
        read.lfUnderline = BYTE(numbers[6]);
        read.lfStrikeOut = BYTE(numbers[7]);
        read.lfCharSet = BYTE(numbers[8]);
        read.lfOutPrecision = BYTE(numbers[9]);
        read.lfClipPrecision = BYTE(numbers[10]);
        read.lfQuality = BYTE(numbers[11]);
        read.lfPitchAndFamily = BYTE(numbers[12]);
        copy_face(read.lfFaceName, face);
        *font = read;
    } else {
        default_font(font);
    }
    if (face) GlobalFree(face);
}

int font_text_write(const LOGFONTA* font, char* out, std::size_t size) {
    // Read back, a doubled double quote is one and any other is dropped, so
    // the face's own quotes go doubled. The enclosing quotes keep a comma
    // inside the face; a face of nothing but quotes goes without them, as
    // they would pair with its own and read back one quote longer.
    char face[2 * LF_FACESIZE + 3];
    std::size_t length = 0;
    bool only_quotes = true;
    face[length++] = '"';
    for (std::size_t i = 0; i < LF_FACESIZE && font->lfFaceName[i] != '\0'; ++i) {
        if (font->lfFaceName[i] == '"') face[length++] = '"';
        else only_quotes = false;
        face[length++] = font->lfFaceName[i];
    }
    face[length++] = '"';
    face[length] = '\0';
    const char* shown = face;
    if (only_quotes && length > 2) {
        face[length - 1] = '\0';
        shown = face + 1;
    }
    const int written = std::snprintf(out, size, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%s", int(font->lfHeight),
                                      int(font->lfWidth), int(font->lfEscapement), int(font->lfOrientation),
                                      int(font->lfWeight), font->lfItalic, font->lfUnderline, font->lfStrikeOut,
                                      font->lfCharSet, font->lfOutPrecision, font->lfClipPrecision,
                                      font->lfQuality, font->lfPitchAndFamily, shown);
    if (written < 0 || std::size_t(written) >= size) {
        if (size > 0) out[0] = '\0';
        return 0;
    }
    return 1;
}
