/*
 * Builds the type-to-find prefix from quickly typed name characters and tests item names against
 * it. Accept restarts the prefix after a pause or a reset, while record stamps the time that the
 * next accept measures from.
 */
#include "view/type_to_find.h"

#include <cctype>

#include "shell/path_text.h"

namespace {

int upper(char c) { return std::toupper(static_cast<unsigned char>(c)); }

}  // namespace

int type_to_find_accept(TypeToFind* state, char c, long now, int modifierDown) {
    // For example, a character at 1000 and the next at 1300 differ by 300 > 250, which starts a
    // new prefix.
    if (state->lastTime == 0 || now - state->lastTime > kTypePauseMs) state->length = -1;
    if (modifierDown || !is_name_char(static_cast<unsigned char>(c))) {
        type_to_find_reset(state);
        return 0;
    }
    if (state->length < 0) state->length = 0;
    // A full buffer drops the character; the search still runs.
    if (state->length < kTypePrefixMax) {
        state->prefix[state->length++] = c;
        state->prefix[state->length] = '\0';
    }
    return 1;
}

void type_to_find_reset(TypeToFind* state) { state->length = -1; }

void type_to_find_record(TypeToFind* state, long now) { state->lastTime = now; }

int name_has_prefix(const char* name, const char* prefix) {
    // A name shorter than the prefix fails at its terminator; an empty prefix matches any name.
    for (; *prefix; ++name, ++prefix)
        if (*name == '\0' || upper(*name) != upper(*prefix)) return 0;
    return 1;
}
