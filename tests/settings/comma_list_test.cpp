#include "settings/comma_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/win32_api.h"

namespace {

// Cases are written with q for one double quote character.
std::string unq(std::string text) {
    std::replace(text.begin(), text.end(), 'q', '"');
    return text;
}

std::vector<std::string> all_fields(const std::string& list) {
    std::vector<std::string> fields;
    const char* rest = list.c_str();
    do {
        char* field = nullptr;
        rest = next_field(rest, &field);
        if (!field) break;
        fields.push_back(field);
        GlobalFree(field);
    } while (rest);
    return fields;
}

TEST(FieldEnd, StopsAtTheFirstCommaOutsideQuotes) {
    struct Case {
        const char* text;
        std::size_t start;
        std::size_t end;
    };
    const Case cases[] = {
        {"a,b", 0, 1},      {"a,b", 2, 3},          {"abc", 0, 3},     {"", 0, 0},
        {",", 0, 0},        {"qa,bq,c", 0, 5},      {"qa,b", 0, 4},    {"a,b,c", 1, 1},
        {"x,y", 7, 3},  // a start beyond the text stops at its length
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field_end(c.start, unq(c.text).c_str()), c.end) << c.text << " from " << c.start;
    }
}

TEST(NextField, SplitsQuotedAndDoubledQuotes) {
    struct Case {
        const char* list;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"a,qb,cq,d", {"a", "b,c", "d"}},
        {"xqqy", {"xqy"}},
        {"xqy", {"xy"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {",a", {"", "a"}},
        {"q,q,x", {",", "x"}},    // the comma inside quotes belongs to the field
        {"qa,b", {"a,b"}},        // an unclosed quote runs to the end
        {"abq", {"ab"}},          // a quote at the field's end is dropped, not paired with the comma
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& field : c.fields) expected.push_back(unq(field));
        EXPECT_EQ(all_fields(unq(c.list)), expected) << c.list;
    }
}

TEST(NextField, EmptyTextGivesNoFieldAndNoRest) {
    char* field = reinterpret_cast<char*>(1);
    EXPECT_EQ(next_field("", &field), nullptr);
    EXPECT_EQ(field, nullptr);
    field = reinterpret_cast<char*>(1);
    EXPECT_EQ(next_field(nullptr, &field), nullptr);
    EXPECT_EQ(field, nullptr);
}

TEST(NextField, RestPointsAfterTheComma) {
    const char* list = "ab,cd";
    char* field = nullptr;
    EXPECT_EQ(next_field(list, &field), list + 3);
    EXPECT_STREQ(field, "ab");
    GlobalFree(field);
}

TEST(QuoteField, QuotesOnlyWhenNeeded) {
    struct Case {
        const char* text;
        const char* quoted;
    };
    const Case cases[] = {
        {"abc", "abc"}, {"a,b", "qa,bq"}, {"sayqhiq", "qsayqqhiqqq"}, {"", ""}, {"q", "qqqq"},
    };
    for (const Case& c : cases) {
        char* quoted = quote_field(unq(c.text).c_str());
        ASSERT_NE(quoted, nullptr);
        EXPECT_EQ(std::string(quoted), unq(c.quoted)) << c.text;
        GlobalFree(quoted);
    }
}

TEST(QuoteField, NextFieldGivesTheTextBack) {
    // (A text made only of double quotes does not come back: pairs are taken
    // from the left, so the closing quote pairs with the last doubled one.)
    for (const char* text : {"a,b", "sayqhiq", "qx", "xq", "qq,,qx", "plain", "\x95\x5c,\x83\x5c"}) {
        const std::string original = unq(text);
        char* quoted = quote_field(original.c_str());
        ASSERT_NE(quoted, nullptr);
        const std::string list = std::string(quoted) + ",next";
        EXPECT_EQ(all_fields(list), (std::vector<std::string>{original, "next"})) << text;
        GlobalFree(quoted);
    }
}

}  // namespace
