/*
 * Converts between the toolbar layout's comma list and an array of indices. Parsing keeps each
 * field naming an index below kToolbarKinds and drops the rest, so the leading -1 that formatting
 * writes is skipped. Formatting writes as many whole fields as fit.
 */
#include "settings/toolbar_layout.h"

#include <cstdio>
#include <cstring>

#include "host/win32_api.h"
#include "settings/comma_list.h"

namespace {

// atoi's reading without its overflow: anything beyond the table reads as
// out of range, however many digits follow.
int field_index(const char* field) {
    const char* p = field;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Digits stop counting once value reaches kToolbarKinds, so a long run of digits stays out
        // of range and does not overflow.
        if (value < kToolbarKinds) value = value * 10 + (*p - '0');
    }
    if (negative && value != 0) return -1;
    return value < kToolbarKinds ? value : -1;
}

}  // namespace

int toolbar_layout_parse(const char* layout, int* indices, int capacity) {
    int count = 0;
    const char* rest = layout;
    while (rest && count < capacity) {
        char* field = nullptr;
        rest = next_field(rest, &field);
        if (!field) break;
        int index = field_index(field);
        GlobalFree(field);
        if (index >= 0) indices[count++] = index;
    }
    return count;
}

int toolbar_layout_format(const int* indices, int count, char* out, std::size_t size) {
    if (size == 0) return 0;
    std::size_t limit = size - 1 < kToolbarLayoutMax ? size - 1 : kToolbarLayoutMax;
    out[0] = '\0';
    // Fewer than two characters of room cannot hold the leading -1, so out is left empty.
    if (limit < 2) return 0;
    std::memcpy(out, "-1", 3);
    std::size_t length = 2;
    int written = 0;
    for (; written < count; ++written) {
        char field[16];
        int fieldLength = std::snprintf(field, sizeof field, ",%d", indices[written]);
        // A field that would pass limit ends the loop, leaving out terminated after the last whole
        // field.
        if (fieldLength < 0 || length + std::size_t(fieldLength) > limit) break;
        std::memcpy(out + length, field, std::size_t(fieldLength) + 1);
        length += std::size_t(fieldLength);
    }
    return written;
}
