// The shell's file operations on several files at once, on real files.
#include "shell/file_operations.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(FileOperations, SeveralFilesMoveAndCopyIntoAFolderUnderTheirNames) {
    TempDir from, into;
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) ASSERT_TRUE(write_file_bytes(from.file(name), Bytes(3, 1)));
    const std::wstring moved = wide(from.file("a.dat")) + L'\0' + wide(from.file("b.dat")) + L'\0' + L'\0';
    // A shell that cancels such a move would leave both where they were.
    EXPECT_EQ(file_move_to(nullptr, wide(into.path()).c_str(), moved.c_str()), 0u);
    for (const char* name : {"a.dat", "b.dat"}) {
        EXPECT_TRUE(exists(into.file(name))) << name;
        EXPECT_FALSE(exists(from.file(name))) << name;
    }
    EXPECT_TRUE(exists(from.file("c.dat")));
    const std::wstring copied = wide(into.file("a.dat")) + L'\0' + wide(into.file("b.dat")) + L'\0' + L'\0';
    EXPECT_EQ(file_copy_to(nullptr, wide(from.path()).c_str(), copied.c_str()), 0u);
    EXPECT_TRUE(exists(from.file("a.dat")));
    EXPECT_TRUE(exists(into.file("a.dat")));
    // A destination that is gone is refused before anything moves.
    EXPECT_NE(file_move_to(nullptr, wide(into.file("gone")).c_str(), moved.c_str()), 0u);
    EXPECT_TRUE(exists(from.file("a.dat")));
}

}  // namespace
