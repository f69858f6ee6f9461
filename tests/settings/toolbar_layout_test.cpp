#include "settings/toolbar_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> parse(const char* layout) {
    std::vector<int> indices(kToolbarLayoutMaxButtons + 8, -99);
    int count = toolbar_layout_parse(layout, indices.data(), int(indices.size()));
    indices.resize(count);
    return indices;
}

std::string format(const std::vector<int>& indices, std::size_t size = 600) {
    std::vector<char> out(size, 'x');
    toolbar_layout_format(indices.data(), int(indices.size()), out.data(), size);
    return out.data();
}

TEST(ToolbarLayoutParse, TakesTableIndicesAndSkipsEverythingElse) {
    struct Case {
        const char* layout;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"-1,0,8,0,2,3,0,1,0,4,5,0,9,10,0,6,0,7", {0, 8, 0, 2, 3, 0, 1, 0, 4, 5, 0, 9, 10, 0, 6, 0, 7}},
        {"-1", {}},
        {"", {}},
        {nullptr, {}},
        // Outside the table: skipped, however large.
        {"-1,17,99,-5,8", {8}},
        {"-1,99999999999999999999,16", {16}},
        {"-1,-0,+3", {0, 3}},
        // Repeated buttons are kept: the toolbar may show a button twice.
        {"-1,8,8", {8, 8}},
        // atoi's reading: blanks first, digits up to the first other character,
        // no digits at all reads as 0 (a separator).
        {"-1, 4,\t5x,abc,", {4, 5, 0}},
        {",,", {0, 0}},
        // Quotes group as in any comma list.
        {"-1,\"1,2\",\"3\"", {1, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.layout), c.indices) << (c.layout ? c.layout : "(null)");
}

TEST(ToolbarLayoutParse, StopsAtTheCapacity) {
    int indices[3] = {-7, -7, -7};
    EXPECT_EQ(toolbar_layout_parse("-1,1,2,3,4,5", indices, 2), 2);
    EXPECT_EQ(indices[0], 1);
    EXPECT_EQ(indices[1], 2);
    EXPECT_EQ(indices[2], -7);
}

TEST(ToolbarLayoutFormat, WritesMinusOneAndEachIndexAndRoundTrips) {
    EXPECT_EQ(format({}), "-1");
    EXPECT_EQ(format({8, 8}), "-1,8,8");
    const char* standard = "-1,0,8,0,2,3,0,1,0,4,5,0,9,10,0,6,0,7";
    EXPECT_EQ(format(parse(standard)), standard);
}

TEST(ToolbarLayoutFormat, LeavesOffFieldsBeyondFiveHundredTenCharacters) {
    // 169 fields of ",10" make 2 + 507 characters; the 170th would make 512.
    std::vector<int> many(200, 10);
    std::string text = format(many);
    EXPECT_EQ(text.size(), 509u);
    std::vector<int> ones(300, 1);  // ",1" each: 2 + 254 * 2 = 510 exactly
    EXPECT_EQ(format(ones).size(), 510u);
    // A smaller buffer ends it earlier, always terminated.
    EXPECT_EQ(format({1, 2, 3}, 7), "-1,1,2");
    EXPECT_EQ(format({1}, 2), "");
    // Whatever was written parses back to the same buttons.
    EXPECT_EQ(parse(text.c_str()), std::vector<int>(169, 10));
}

}  // namespace
