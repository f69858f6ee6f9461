// The comma-list tokenizer, the font text and the toolbar layout on
// arbitrary INI values: no read past the text, a font written back reads
// back the same (faces made of double quotes excepted: the list's quote rule
// cannot carry every such face), and a layout names only table entries and
// reads back as written.
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/comma_list.h"
#include "settings/font_text.h"
#include "settings/toolbar_layout.h"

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

    int indices[kToolbarLayoutMaxButtons];
    int count = toolbar_layout_parse(text.c_str(), indices, kToolbarLayoutMaxButtons);
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= kToolbarKinds) __builtin_trap();
    char layout[kToolbarLayoutMax + 1];
    int kept = toolbar_layout_format(indices, count, layout, sizeof layout);
    int again[kToolbarLayoutMaxButtons];
    if (std::strlen(layout) > kToolbarLayoutMax) __builtin_trap();
    if (toolbar_layout_parse(layout, again, kToolbarLayoutMaxButtons) != kept) __builtin_trap();
    if (std::memcmp(indices, again, sizeof(int) * std::size_t(kept)) != 0) __builtin_trap();
    return 0;
}
