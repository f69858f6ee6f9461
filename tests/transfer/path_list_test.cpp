// The CF_HDROP block that copy and drags write, and the PathList read from
// one that another program wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transfer/path_list.h"

namespace {

using Block = std::vector<unsigned char>;

Block bytes_of(HGLOBAL block) {
    Block bytes(GlobalSize(block));
    std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
    GlobalUnlock(block);
    return bytes;
}

HGLOBAL global_of(const Block& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// A CF_HDROP block as another program writes it: a header whose first name
// is at offset first, then the names as given (terminators included).
Block drop_block(int wide, const std::vector<std::u16string>& names, DWORD first = 20) {
    Block block(first, 0);
    block[0] = BYTE(first);
    block[16] = BYTE(wide);
    for (const std::u16string& name : names) {
        for (char16_t c : name) {
            if (wide) {
                block.push_back(BYTE(c));
                block.push_back(BYTE(c >> 8));
            } else {
                block.push_back(BYTE(c));
            }
        }
        block.insert(block.end(), wide ? 2 : 1, 0);
    }
    block.insert(block.end(), wide ? 2 : 1, 0);
    return block;
}

// The PathList's paths in order.
std::vector<std::string> paths_of(HGLOBAL list) {
    std::vector<std::string> paths;
    Block bytes = bytes_of(list);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), 0) << "the list ends with an empty string";
    for (const char* path = reinterpret_cast<const char*>(bytes.data()); *path; path += std::strlen(path) + 1)
        paths.push_back(path);
    GlobalFree(list);
    return paths;
}

std::vector<std::string> read(const Block& block) {
    HGLOBAL drop = global_of(block);
    HGLOBAL list = ReadDropFiles(drop);
    GlobalFree(drop);
    if (!list) return {"(none)"};
    return paths_of(list);
}

TEST(BuildDropFiles, OneNameByteForByteInBothForms) {
    const char list[] = "C:\\a.jpg\0";
    HGLOBAL wide = BuildDropFilesAs(list, 1);
    ASSERT_NE(wide, nullptr);
    Block expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (char c : std::string("C:\\a.jpg")) expected.insert(expected.end(), {BYTE(c), 0});
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(bytes_of(wide), expected);
    GlobalFree(wide);

    HGLOBAL ansi = BuildDropFilesAs(list, 0);
    ASSERT_NE(ansi, nullptr);
    expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : std::string("C:\\a.jpg")) expected.push_back(BYTE(c));
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(bytes_of(ansi), expected);
    GlobalFree(ansi);
}

TEST(BuildDropFiles, ReadBackGivesTheNamesLastFirst) {
    const char list[] = "C:\\one\0C:\\two\0C:\\three\0";
    for (int wide : {0, 1}) {
        HGLOBAL block = BuildDropFilesAs(list, wide);
        ASSERT_NE(block, nullptr);
        HGLOBAL read = ReadDropFiles(block);
        GlobalFree(block);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(paths_of(read), (std::vector<std::string>{"C:\\three", "C:\\two", "C:\\one"})) << wide;
    }
}

TEST(ReadDropFiles, NamesFitWholeOrAreLeftOut) {
    std::u16string longest = u"C:\\" + std::u16string(256, u'n');  // 259 characters
    std::u16string tooLong = longest + u"x";
    std::string longestText(longest.begin(), longest.end());
    struct Case {
        const char* what;
        Block block;
        std::vector<std::string> expected;
    } cases[] = {
        {"no names: an empty list", drop_block(1, {}), {}},
        {"259 characters arrive whole", drop_block(1, {longest}), {longestText}},
        {"ANSI names too", drop_block(0, {longest, u"C:\\b"}), {"C:\\b", longestText}},
        {"260 are refused, not cut", drop_block(1, {u"C:\\a", tooLong, u"C:\\b"}), {"C:\\b", "C:\\a"}},
        {"a header of another size", drop_block(1, {u"C:\\a"}, 24), {"C:\\a"}},
        {"a name that runs past the block ends the list",
         [] {
             Block block = drop_block(1, {u"C:\\a", u"C:\\b"});
             block.resize(block.size() - 4);
             return block;
         }(),
         {"C:\\a"}},
        {"no final terminator: the names before it", [] {
             Block block = drop_block(0, {u"C:\\a"});
             block.pop_back();
             return block;
         }(),
         {"C:\\a"}},
        {"a header that does not fit", Block(12, 0), {"(none)"}},
        {"a first name inside the header",
         [] {
             Block block = drop_block(1, {u"C:\\a"});
             block[0] = 16;
             return block;
         }(),
         {"(none)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.block), c.expected) << c.what;
}

TEST(ReadDropFiles, AWideNameWithoutAnAnsiFormIsLeftOut) {
    // The host's ANSI code page is ASCII; under Wine it is 932, which has no
    // form for U+00E9 either.
    EXPECT_EQ(read(drop_block(1, {u"C:\\caf\u00e9", u"C:\\b"})), std::vector<std::string>{"C:\\b"});
    EXPECT_EQ(read(drop_block(1, {u"C:\\caf\u00e9"})), std::vector<std::string>{});
}

}  // namespace
