/*
 * Splits and builds comma lists: field_end finds the first unquoted comma, next_field copies the
 * field before it and returns the rest, and quote_field encodes one field for writing.
 */
#include "settings/comma_list.h"

#include <cstdint>
#include <cstring>

#include "host/win32_api.h"

std::size_t field_end(std::size_t start, const char* text) {
    const std::size_t length = std::strlen(text);
    bool quoted = false;
    for (std::size_t position = start; position < length; ++position) {
        // A doubled quote toggles twice, so the quoted state stays as it was; in "a,b",c the comma
        // at 5 ends the field.
        if (text[position] == '"') quoted = !quoted;
        else if (text[position] == ',' && !quoted) return position;
    }
    return length;
}

const char* next_field(const char* text, char** field) {
    *field = nullptr;
    if (!text || !*text) return nullptr;
    const std::size_t end = field_end(0, text);
    // The copy is never longer than end bytes, so the zero fill supplies its terminator.
    char* out = static_cast<char*>(GlobalAlloc(GPTR, end + 1));
    if (!out) return nullptr;
    std::size_t length = 0;
    for (std::size_t position = 0; position < end; ++position) {
        if (text[position] != '"') {
            out[length++] = text[position];
        } else if (position + 1 < end && text[position + 1] == '"') {
            out[length++] = '"';
            ++position;
        }
    }
    *field = out;
    // text[end] is either the comma or the terminator, so end + 1 is read only inside the string.
    if (text[end] == ',' && text[end + 1] != '\0') return text + end + 1;
    return nullptr;
}

char* quote_field(const char* text) {
    const std::size_t length = std::strlen(text);
    if (!std::strpbrk(text, "\",")) {
        char* copy = static_cast<char*>(GlobalAlloc(GPTR, length + 1));
        if (copy) std::memcpy(copy, text, length);
        return copy;
    }
    // Every character may double, plus two quotes and the terminator.
    if (length > (SIZE_MAX - 3) / 2) return nullptr;
    // For a"b this writes "a""b"; the zero fill terminates it.
    char* quoted = static_cast<char*>(GlobalAlloc(GPTR, 2 * length + 3));
    if (!quoted) return nullptr;
    std::size_t out = 0;
    quoted[out++] = '"';
    for (std::size_t position = 0; position < length; ++position) {
        if (text[position] == '"') quoted[out++] = '"';
        quoted[out++] = text[position];
    }
    quoted[out] = '"';
    return quoted;
}
