/*
 * Checks the path text helpers on code page 932 text. Each HYO case puts a backslash byte in a
 * trail position. Those cases hold only if the helpers step over lead–trail pairs instead of
 * single bytes: separators, dots and last characters must be found as whole characters. The
 * remaining tests pin down buffer limits, program name checks, the name character set and counting
 * in lists of strings ended by an empty string.
 */
#include "shell/path_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// "表" in code page 932: its trail byte is a backslash.
#define HYO "\x95\x5C"

namespace {

// A null result becomes "(null)", so it can be compared like any string.
std::string text_or_null(const char* text) { return text ? text : "(null)"; }

}  // namespace

TEST(PathText, ExtensionAndFileName) {
    struct Case {
        const char* text;
        const char* extension;
        const char* file_name;
    } cases[] = {
        {"photo.jpg", "jpg", "(null)"},
        {"archive.tar.gz", "gz", "(null)"},
        {"ends with dot.", "", "(null)"},
        {"no dot", "(null)", "(null)"},
        {"C:\\dir.x\\file", "x\\file", "file"},
        {"C:\\dir\\", "(null)", ""},
        {"C:\\" HYO, "(null)", HYO},
        {"C:\\" HYO ".bmp", "bmp", HYO ".bmp"},
    };
    for (const Case& c : cases) {
        // The extension is whatever follows the last dot anywhere in the text, even a dot in a
        // folder name, as "x\\file" shows.
        EXPECT_EQ(text_or_null(path_extension(c.text)), c.extension) << c.text;
        EXPECT_EQ(text_or_null(path_file_name(c.text)), c.file_name) << c.text;
    }
    EXPECT_EQ(path_extension(nullptr), nullptr);
}

TEST(PathText, CutLastClimbsToTheDriveAndStays) {
    char path[MAX_PATH] = "C:\\folder\\sub";
    // Each cut drops the last part. At the drive it stops, and further cuts leave "C:" as it is.
    path_cut_last(path);
    EXPECT_STREQ(path, "C:\\folder");
    path_cut_last(path);
    EXPECT_STREQ(path, "C:");
    path_cut_last(path);
    EXPECT_STREQ(path, "C:");
}

TEST(PathText, CutLastNeverCutsADoubleByteCharacter) {
    char path[MAX_PATH] = "C:\\" HYO "\\" HYO;
    path_cut_last(path);
    EXPECT_STREQ(path, "C:\\" HYO);
    path_cut_last(path);
    EXPECT_STREQ(path, "C:");
}

TEST(PathText, AddBackslash) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", ""},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:\\dir", "C:\\dir\\"},
        {"C:\\" HYO, "C:\\" HYO "\\"},  // ends in a trail byte, not a separator
    };
    for (const Case& c : cases) {
        char path[MAX_PATH];
        std::strcpy(path, c.before);
        EXPECT_EQ(path_add_backslash(path), 1) << c.before;
        EXPECT_STREQ(path, c.after);
    }
}

TEST(PathText, AddBackslashNeverBuildsAPathOf260Characters) {
    char path[MAX_PATH];
    // 258 characters plus a backslash makes 259, which with the terminator fills MAX_PATH.
    std::string longest(258, 'a');
    std::strcpy(path, longest.c_str());
    EXPECT_EQ(path_add_backslash(path), 1);
    EXPECT_EQ(std::strlen(path), 259u);
    EXPECT_EQ(path_add_backslash(path), 1);  // already ends in one
    path[258] = 'a';
    // A 259-character path with no backslash at the end is refused and left unchanged.
    EXPECT_EQ(path_add_backslash(path), 0);
    EXPECT_EQ(std::string(path), std::string(259, 'a'));
}

TEST(PathText, ProgramNames) {
    struct Case {
        const char* name;
        int program;
    } cases[] = {
        {"SETUP.EXE", 1}, {"run.Bat", 1}, {"a.com", 1}, {"tool.exe2", 1}, {"x.tar.exe", 1},
        {"notes.txt", 0}, {"exe", 0},     {"a.ex", 0},  {"a.", 0},        {"exe.txt", 0},
        {HYO ".exe", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(is_program_name(c.name), c.program) << c.name;
}

TEST(PathText, NameChars) {
    // Exactly ASCII letters, digits and '@' count, over all 256 byte values. Values outside that
    // range count as no name character.
    for (int c = 0; c < 256; ++c) {
        const bool expected = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@';
        EXPECT_EQ(is_name_char(c), expected ? 1 : 0) << c;
    }
    EXPECT_EQ(is_name_char(-1), 0);
    EXPECT_EQ(is_name_char(0x141), 0);
}

TEST(PathText, MultiStringCount) {
    EXPECT_EQ(multi_string_count(nullptr), 0);
    // The literal adds its own null, so an empty first string ends the list at once.
    EXPECT_EQ(multi_string_count("\0"), 0);
    EXPECT_EQ(multi_string_count("one\0"), 1);
    EXPECT_EQ(multi_string_count("C:\\a\0C:\\b\0" HYO "\0"), 3);
}
