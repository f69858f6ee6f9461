// Typed names that name an entry of their folder, and those that would be a
// path, a device, or another name once the file system has tidied them.
#include "shell/file_name_rules.h"

#include <gtest/gtest.h>

#include <string>

// Device names are reserved in any case and with any extension after them, so "Nul.tar.gz" and
// "PRN .txt" are rejected. "CONSOLE.txt", "COM10" and "LPTX" are not reserved. A superscript one
// counts as a port digit. "aux " reports its trailing blank rather than the device name, and "."
// and ".." fall under the trailing-dot rule.
TEST(FileNameRules, ANameIsNoPathNoDeviceAndKeepsItsEnd) {
    struct Case {
        std::u16string name;
        NameFault fault;
    } cases[] = {
        {u"photo.jpg", NAME_OK},
        {u"新しいﾌｫﾙﾀﾞ(2)", NAME_OK},
        {u" leading blank", NAME_OK},
        {u".hidden", NAME_OK},
        {u"CONSOLE.txt", NAME_OK},
        {u"COM10", NAME_OK},
        {u"LPTX", NAME_OK},
        {u"", NAME_EMPTY},
        {u"sub\\c.bmp", NAME_BAD_CHARACTER},
        {u"sub/c.bmp", NAME_BAD_CHARACTER},
        {u"..\\d1moved", NAME_BAD_CHARACTER},
        {u"c:d.bmp", NAME_BAD_CHARACTER},
        {u"a*b", NAME_BAD_CHARACTER},
        {u"a?b", NAME_BAD_CHARACTER},
        {u"a\"b", NAME_BAD_CHARACTER},
        {u"a<b>", NAME_BAD_CHARACTER},
        {u"a|b", NAME_BAD_CHARACTER},
        {u"tab\there", NAME_BAD_CHARACTER},
        {u"CON", NAME_RESERVED},
        {u"con.txt", NAME_RESERVED},
        {u"Nul.tar.gz", NAME_RESERVED},
        {u"aux ", NAME_TRAILING_DOT_OR_SPACE},
        {u"PRN .txt", NAME_RESERVED},
        {u"com1", NAME_RESERVED},
        {u"LPT9.bmp", NAME_RESERVED},
        {u"COM\u00B9", NAME_RESERVED},
        {u"name.", NAME_TRAILING_DOT_OR_SPACE},
        {u"name ", NAME_TRAILING_DOT_OR_SPACE},
        {u".", NAME_TRAILING_DOT_OR_SPACE},
        {u"..", NAME_TRAILING_DOT_OR_SPACE},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Copies unit by unit. Every name here is one unit per character, so the case text arrives
        // unchanged.
        const std::basic_string<WCHAR> name(c.name.begin(), c.name.end());
        // The case index identifies a failure, since the names themselves may not print cleanly.
        EXPECT_EQ(name_fault_of(name.c_str()), c.fault) << "case " << index;
        ++index;
    }
}
