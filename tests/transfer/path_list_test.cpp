// The CF_HDROP block that copy and drags write, and the PathList read from
// one that another program wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transfer/path_list.h"

namespace {

using Block = std::vector<unsigned char>;

// Copies the whole global block as GlobalSize reports it.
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
    // The header is zero-filled; byte 0 is the low byte of the first name's offset, and byte 16
    // the low byte of the wide flag.
    Block block(first, 0);
    block[0] = BYTE(first);
    block[16] = BYTE(wide);
    for (const std::u16string& name : names) {
        for (char16_t c : name) {
            if (wide) {
                block.push_back(BYTE(c));
                block.push_back(BYTE(c >> 8));
            } else {
                // The narrow form keeps only each unit's low byte, which holds for the ASCII names
                // used.
                block.push_back(BYTE(c));
            }
        }
        block.insert(block.end(), wide ? 2 : 1, 0);
    }
    // The extra terminator is the empty name that ends the list.
    block.insert(block.end(), wide ? 2 : 1, 0);
    return block;
}

// The PathList's paths in order.
std::vector<std::u16string> paths_of(HGLOBAL list) {
    std::vector<std::u16string> paths;
    Block bytes = bytes_of(list);
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    EXPECT_FALSE(units.empty());
    EXPECT_EQ(units.back(), 0) << "the list ends with an empty string";
    // Moves past each name and its terminator, stopping at the empty name or the end of the units.
    for (std::size_t at = 0; at < units.size() && units[at]; at += paths.back().size() + 1)
        paths.push_back(units.c_str() + at);
    GlobalFree(list);
    return paths;
}

// A null result becomes "(none)", so a refusal is told apart from an empty list.
std::vector<std::u16string> read(const Block& block) {
    HGLOBAL drop = global_of(block);
    HGLOBAL list = ReadDropFiles(drop);
    GlobalFree(drop);
    if (!list) return {u"(none)"};
    return paths_of(list);
}

// A PathList run of the names, as WCHAR units.
std::basic_string<WCHAR> list_of(const std::vector<std::u16string>& names) {
    std::basic_string<WCHAR> list;
    for (const std::u16string& name : names) {
        list.append(name.begin(), name.end());
        list.push_back(0);
    }
    return list;  // its terminator ends the run
}

TEST(BuildDropFiles, OneNameByteForByteInBothForms) {
    const std::basic_string<WCHAR> list = list_of({u"C:\\a.jpg"});
    HGLOBAL wide = BuildDropFilesAs(list.c_str(), 1);
    ASSERT_NE(wide, nullptr);
    // A 20-byte header whose first name is at 20 and whose wide flag is 1, then two bytes per
    // character, a zero unit ending the name and another ending the list.
    Block expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (char c : std::string("C:\\a.jpg")) expected.insert(expected.end(), {BYTE(c), 0});
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(bytes_of(wide), expected);
    GlobalFree(wide);

    HGLOBAL ansi = BuildDropFilesAs(list.c_str(), 0);
    ASSERT_NE(ansi, nullptr);
    // The same header with the wide flag 0, one byte per character and two zero bytes.
    expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : std::string("C:\\a.jpg")) expected.push_back(BYTE(c));
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(bytes_of(ansi), expected);
    GlobalFree(ansi);
}

TEST(BuildDropFiles, ReadBackGivesTheNamesLastFirst) {
    const std::basic_string<WCHAR> list = list_of({u"C:\\one", u"C:\\two", u"C:\\three"});
    for (int wide : {0, 1}) {
        HGLOBAL block = BuildDropFilesAs(list.c_str(), wide);
        ASSERT_NE(block, nullptr);
        HGLOBAL read = ReadDropFiles(block);
        GlobalFree(block);
        ASSERT_NE(read, nullptr);
        // Either form read back gives the names in reverse order.
        EXPECT_EQ(paths_of(read), (std::vector<std::u16string>{u"C:\\three", u"C:\\two", u"C:\\one"})) << wide;
    }
}

// Names the code page cannot hold travel whole in the wide form, and make
// no code page block at all rather than one naming other files.
TEST(BuildDropFiles, NamesOutsideTheCodePage) {
    // The last name is a surrogate pair, two units in the wide form.
    const std::vector<std::u16string> names{u"C:\\\uD55C.bmp", u"C:\\\u00E4.bmp", u"C:\\\U0001F600.png"};
    HGLOBAL wide = BuildDropFilesAs(list_of(names).c_str(), 1);
    ASSERT_NE(wide, nullptr);
    HGLOBAL read = ReadDropFiles(wide);
    GlobalFree(wide);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(paths_of(read), (std::vector<std::u16string>{names[2], names[1], names[0]}));
    // A name the code page cannot hold makes the whole code page build return null, even beside a
    // plain one.
    for (const std::u16string& name : names)
        EXPECT_EQ(BuildDropFilesAs(list_of({u"C:\\a", name}).c_str(), 0), nullptr);
}

TEST(ReadDropFiles, NamesFitWholeOrAreLeftOut) {
    // 3 + 256 characters is MAX_PATH - 1, the longest that fits with a terminator.
    std::u16string longest = u"C:\\" + std::u16string(256, u'n');  // 259 characters
    std::u16string tooLong = longest + u"x";
        struct Case {
        const char* what;
        Block block;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"no names: an empty list", drop_block(1, {}), {}},
        {"259 characters arrive whole", drop_block(1, {longest}), {longest}},
        {"ANSI names too", drop_block(0, {longest, u"C:\\b"}), {u"C:\\b", longest}},
        {"260 are refused, not cut", drop_block(1, {u"C:\\a", tooLong, u"C:\\b"}), {u"C:\\b", u"C:\\a"}},
        {"a header of another size", drop_block(1, {u"C:\\a"}, 24), {u"C:\\a"}},
        {"a name that runs past the block ends the list",
         [] {
             Block block = drop_block(1, {u"C:\\a", u"C:\\b"});
             // Cutting 4 bytes removes the list's final zero unit and the terminator of C:\b, so
             // that name runs past the block.
             block.resize(block.size() - 4);
             return block;
         }(),
         {u"C:\\a"}},
        {"no final terminator: the names before it", [] {
             Block block = drop_block(0, {u"C:\\a"});
             // Drops only the final byte, so the name keeps its own terminator but the list has
             // none.
             block.pop_back();
             return block;
         }(),
         {u"C:\\a"}},
        {"a header that does not fit", Block(12, 0), {u"(none)"}},
        {"a first name inside the header",
         [] {
             Block block = drop_block(1, {u"C:\\a"});
             // A first-name offset of 16 points inside the 20-byte header, which makes the block
             // refused.
             block[0] = 16;
             return block;
         }(),
         {u"(none)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.block), c.expected) << c.what;
}

TEST(ReadDropFiles, CodePageNamesThatDoNotConvertAreLeftOut) {
    // 0x81 is a lead byte, here without its trail, in code page 932; on the
    // host, whose code page is ASCII, any byte above 0x7F.
    Block block = drop_block(0, {u"C:\\a", u"C:\\b"});
    // Index 3 of C:\a is the 'a', which becomes 0x81 followed directly by the terminator.
    block[kDropFilesHeader + 3] = 0x81;
    EXPECT_EQ(read(block), std::vector<std::u16string>{u"C:\\b"});
}

}  // namespace
