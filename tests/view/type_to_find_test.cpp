/*
 * Tests the type-to-find keys: type_to_find_accept judges each key, starting a new prefix or
 * adding to it, and type_to_find_record stores the time of an accepted key. name_has_prefix
 * matches names against that prefix.
 */
#include "view/type_to_find.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TypeToFind, QuickCharactersBuildOnePrefixAndAPauseStartsAnew) {
    TypeToFind state{};
    ASSERT_TRUE(type_to_find_accept(&state, 'a', 1000, 0));
    type_to_find_record(&state, 1000);
    ASSERT_TRUE(type_to_find_accept(&state, 'B', 1250, 0));  // 250 ms is not a pause
    type_to_find_record(&state, 1250);
    EXPECT_EQ(std::string(state.prefix), "aB");
    // No record call comes between this accept and the check, so accept itself starts the new
    // prefix after a pause.
    ASSERT_TRUE(type_to_find_accept(&state, 'c', 1501, 0));  // 251 ms is
    EXPECT_EQ(std::string(state.prefix), "c");
}

TEST(TypeToFind, RefusedKeysResetWithoutTakingTheTime) {
    TypeToFind state{};
    ASSERT_TRUE(type_to_find_accept(&state, 'x', 100, 0));
    type_to_find_record(&state, 100);
    EXPECT_FALSE(type_to_find_accept(&state, 'y', 120, 1));  // Shift, Ctrl or Alt down
    // A refused key leaves lastTime alone.
    EXPECT_EQ(state.lastTime, 100);
    // Only 30 ms after the last accepted key, yet a new prefix starts, because the refusal reset
    // it.
    ASSERT_TRUE(type_to_find_accept(&state, 'z', 130, 0));
    EXPECT_EQ(std::string(state.prefix), "z");
    // Space, punctuation, a byte above 0x7F and a carriage return are each refused, and each
    // leaves length at -1.
    for (char c : {' ', '.', '-', '\x82', '\r'}) {
        EXPECT_FALSE(type_to_find_accept(&state, c, 140, 0)) << int(c);
        EXPECT_EQ(state.length, -1);
    }
    EXPECT_TRUE(type_to_find_accept(&state, '@', 150, 0));
    EXPECT_TRUE(type_to_find_accept(&state, '7', 150, 0));
}

TEST(TypeToFind, AFullPrefixDropsFurtherCharacters) {
    TypeToFind state{};
    for (int i = 0; i < kTypePrefixMax + 5; ++i) {
        // Keys past the limit are still accepted, only not stored.
        ASSERT_TRUE(type_to_find_accept(&state, 'q', 10 + i, 0));
        type_to_find_record(&state, 10 + i);
    }
    EXPECT_EQ(state.length, kTypePrefixMax);
    EXPECT_EQ(std::string(state.prefix), std::string(kTypePrefixMax, 'q'));
}

TEST(TypeToFind, PrefixComparisonIgnoresAsciiCase) {
    EXPECT_TRUE(name_has_prefix("Apple.jpg", "aP"));
    // An empty prefix matches any name, and a prefix longer than the name never matches.
    EXPECT_TRUE(name_has_prefix("apple", ""));
    EXPECT_FALSE(name_has_prefix("ap", "apple"));
    EXPECT_FALSE(name_has_prefix("banana", "a"));
    EXPECT_FALSE(name_has_prefix("\x82\xa0", "a"));
}

}  // namespace
