/*
 * Finds separators and dots in code-page text with one scan that skips each double-byte character
 * whole, so a trail byte equal to '\\' or '.' is never taken for one; the other helpers test
 * extensions, name characters and multi-string runs.
 */
#include "shell/path_text.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "shell/sjis_text.h"

namespace {

// The last occurrence of a single-byte character, never a trail byte.
const char* last_single_byte(const char* text, char wanted) {
    if (!text) return nullptr;
    const char* found = nullptr;
    for (const char* at = text; *at; ++at) {
        if (sjis_is_lead(BYTE(*at))) {
            // A lead byte right before the terminator has no trail; the scan stops rather than
            // read past the end.
            if (!at[1]) break;
            ++at;
        } else if (*at == wanted) {
            found = at;
        }
    }
    return found;
}

}  // namespace

const char* path_extension(const char* name) {
    const char* dot = last_single_byte(name, '.');
    return dot ? dot + 1 : nullptr;
}

const char* path_file_name(const char* path) {
    const char* slash = last_single_byte(path, '\\');
    return slash ? slash + 1 : nullptr;
}

void path_cut_last(char* path) {
    if (const char* slash = last_single_byte(path, '\\')) path[slash - path] = 0;
}

int path_add_backslash(char* path) {
    if (!path || !*path) return 1;
    const size_t length = std::strlen(path);
    if (last_single_byte(path, '\\') == path + length - 1) return 1;
    // The result needs length + 2 bytes: a 258-byte path grows to 259 plus terminator, a 259-byte
    // one is refused.
    if (length + 1 >= MAX_PATH) return 0;
    path[length] = '\\';
    path[length + 1] = 0;
    return 1;
}

int is_program_name(const char* name) {
    const char* extension = path_extension(name);
    if (!extension) return 0;
    for (const char* program : {"exe", "com", "bat"}) {
        if (sjis_strncmp(extension, program, 3, 1) == 0) return 1;
    }
    return 0;
}

int is_name_char(int character) {
    // std::toupper is defined only for unsigned char values and EOF, so anything else is refused
    // first.
    if (character < 0 || character > 255) return 0;
    const int upper = std::toupper(character);
    return (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9') || upper == '@';
}

int multi_string_count(const char* strings) {
    if (!strings) return 0;
    int count = 0;
    // Each step skips a string and its terminator; "a\0bc\0\0" counts 2.
    for (; *strings; strings += std::strlen(strings) + 1) ++count;
    return count;
}
