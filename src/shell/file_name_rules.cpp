/*
 * Checks a typed name in a fixed order and returns the first fault found. The order is: empty,
 * then any forbidden character, then a trailing dot or space, then a reserved device name as the
 * base.
 */
#include "shell/file_name_rules.h"

#include <initializer_list>

#include "shell/wide_path.h"

namespace {

bool is_bad_character(WCHAR unit) {
    // Units 0x00 to 0x1F are control characters.
    if (unit < 0x20) return true;
    for (char bad : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
        if (unit == WCHAR(bad)) return true;
    return false;
}

WCHAR ascii_upper(WCHAR unit) { return unit >= u'a' && unit <= u'z' ? WCHAR(unit - 0x20) : unit; }

// The part before the first dot, blanks at its end left out, names a device.
bool is_reserved(const WCHAR* name) {
    std::size_t base = 0;
    while (name[base] && name[base] != u'.') ++base;
    while (base && name[base - 1] == u' ') --base;
    auto starts = [&](const char* word) {
        // Called only once base is 3 or 4, so the three units read lie before the end of the name.
        for (int i = 0; i < 3; ++i)
            if (ascii_upper(name[i]) != WCHAR(word[i])) return false;
        return true;
    };
    if (base == 3) {
        for (const char* device : {"CON", "PRN", "AUX", "NUL"})
            if (starts(device)) return true;
        return false;
    }
    if (base != 4 || !(starts("COM") || starts("LPT"))) return false;
    const WCHAR number = name[3];
    // The fourth unit must be a digit or superscript one, two or three; "COM10" has base 5 and
    // passes.
    return (number >= u'0' && number <= u'9') || number == 0x00B9 || number == 0x00B2 || number == 0x00B3;
}

}  // namespace

NameFault name_fault_of(const WCHAR* name) {
    const std::size_t length = wide_length(name);
    if (!length) return NAME_EMPTY;
    for (std::size_t i = 0; i < length; ++i)
        if (is_bad_character(name[i])) return NAME_BAD_CHARACTER;
    if (name[length - 1] == u'.' || name[length - 1] == u' ') return NAME_TRAILING_DOT_OR_SPACE;
    if (is_reserved(name)) return NAME_RESERVED;
    return NAME_OK;
}
