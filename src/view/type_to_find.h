// Type-to-find: characters typed in quick succession build a prefix that the
// view searches item names for.
#pragma once

inline constexpr int kTypePrefixMax = 260;
inline constexpr long kTypePauseMs = 250;

struct TypeToFind {
    char prefix[kTypePrefixMax + 1];
    int length;     // write position; -1: the next character starts a new prefix
    long lastTime;  // typing time in milliseconds of the last accepted character; 0: never
};

// Takes character c typed at time now: 1 when the prefix is to be searched,
// 0 when the character was refused (a modifier key down, or not a letter,
// digit or at sign), which resets the prefix.
int type_to_find_accept(TypeToFind* state, char c, long now, int modifierDown);

// The next character starts a new prefix.
void type_to_find_reset(TypeToFind* state);

// Records the time of a character that was searched for.
void type_to_find_record(TypeToFind* state, long now);

// 1 when name begins with prefix, each pair of bytes compared upper-cased in
// the C locale.
int name_has_prefix(const char* name, const char* prefix);
