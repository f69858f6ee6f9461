// The comma-list tokenizer and the font text on arbitrary INI values: no
// read past the text, and a font written back reads back the same (faces
// made of double quotes excepted: the list's quote rule cannot carry every
// such face).
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/comma_list.h"
#include "settings/font_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));  // INI values end at their first zero

    const char* rest = text.c_str();
    while (rest) {
        char* field = nullptr;
        rest = next_field(rest, &field);
        if (field) {
            char* quoted = quote_field(field);
            GlobalFree(quoted);
            GlobalFree(field);
        }
    }

    LOGFONTA font;
    font_text_read(text.c_str(), &font);
    char written[kFontTextSize + 1];
    if (!std::strchr(font.lfFaceName, '"') && font_text_write(&font, written, sizeof written)) {
        LOGFONTA again;
        font_text_read(written, &again);
        if (std::memcmp(&font, &again, sizeof font) != 0) __builtin_trap();
    }
    return 0;
}
