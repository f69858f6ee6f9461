/*
 * Tests display_name_of, parse_display_name, pidl_concat, shell_file_info, shell_icon_index, the
 * shell allocator and module_dir. The FakeNames tests hand display_name_of exact STRRET replies
 * through a fake folder, covering wide text, C text, offsets into an item list and failing
 * results. The RealNames tests build a temporary folder holding one file with a code page 932
 * name, and reach it through the desktop folder and the folder's own IShellFolder. SetUp gets the
 * desktop, parses the folder to an absolute list, binds to it and parses the file to a list
 * relative to it; TearDown frees them in reverse.
 */
#include "shell/shell_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/item_id_list.h"
#include "shell/module_dir.h"
#include "shell/win/shell_test_support.h"
#include "support/test_support.h"

// Japanese names in code page 932; the test runner starts Wine with it. The
// second byte of 0x95 0x5C is a backslash.
#define HYOUJI "\x95\x5C\x8E\xA6"  // 表示

namespace {

// Each test sets the fake's display_name reply; name is the MAX_PATH buffer that display_name_of
// writes into.
struct FakeNames : testing::Test {
    FakeShellFolder folder;
    char name[MAX_PATH];
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Copies text and its terminator into CoTaskMemAlloc memory, the form of a STRRET_WSTR name.
LPWSTR task_wide(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return copy;
}

}  // namespace

TEST_F(FakeNames, WideNamesAreConvertedToTheCodePage) {
    // The expected bytes of HYOUJI hold only when the ANSI code page is 932.
    ASSERT_EQ(GetACP(), 932u) << "runs with code page 932";
    folder.display_name = [](PCUITEMID_CHILD, SHGDNF, STRRET* out) {
        out->uType = STRRET_WSTR;
        // The UTF-16 form of the two characters whose code page 932 bytes are HYOUJI; the
        // conversion must give exactly those four bytes.
        out->pOleStr = task_wide(L"\u8868\u793A.jpg");
        return S_OK;
    };
    EXPECT_EQ(display_name_of(&folder, nullptr, SHGDN_NORMAL, name), 1);
    EXPECT_STREQ(name, HYOUJI ".jpg");
}

TEST_F(FakeNames, NamesThatDoNotFitAreRefused) {
    folder.display_name = [](PCUITEMID_CHILD, SHGDNF, STRRET* out) {
        out->uType = STRRET_WSTR;
        // MAX_PATH characters plus a terminator need MAX_PATH + 1 bytes, one more than name holds,
        // so the result is 0.
        out->pOleStr = task_wide(std::wstring(MAX_PATH, L'w'));
        return S_OK;
    };
    // The stale text shows that a refused name leaves an empty string rather than the old
    // contents.
    std::strcpy(name, "stale");
    EXPECT_EQ(display_name_of(&folder, nullptr, SHGDN_NORMAL, name), 0);
    EXPECT_STREQ(name, "");

    folder.display_name = [](PCUITEMID_CHILD, SHGDNF, STRRET* out) {
        out->uType = STRRET_CSTR;
        // cStr is filled to its last byte, so a reader that trusted it to end would run past it;
        // it must be refused.
        std::memset(out->cStr, 'c', sizeof out->cStr);  // no terminator at all
        return S_OK;
    };
    EXPECT_EQ(display_name_of(&folder, nullptr, SHGDN_NORMAL, name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(FakeNames, NarrowForms) {
    // An item list carrying its own name at offset 4.
    BYTE item[32] = {};
    // The first item's size is 30, so bytes 30 and 31 stay zero and end the list; the name at
    // offset 4 lies inside the item.
    item[0] = 30;
    std::strcpy(reinterpret_cast<char*>(item) + 4, "inside");
    // The same with the text running into the terminator.
    BYTE unterminated[8] = {6, 0, 'a', 'b', 'c', 'd', 0, 0};

    // Each case gives the type and the offset or C text the fake returns, the HRESULT it returns,
    // and the expected result and name. A null c_text writes longest, and a null name expects
    // longest back.
    struct Case {
        const char* what;
        UINT type;
        UINT offset;
        const BYTE* list;
        const char* c_text;
        HRESULT result;
        int ok;
        const char* name;
    } cases[] = {
        {"C text", STRRET_CSTR, 0, item, "plain", S_OK, 1, "plain"},
        {"C text, 259 bytes", STRRET_CSTR, 0, item, nullptr, S_OK, 1, nullptr},
        {"offset", STRRET_OFFSET, 4, item, nullptr, S_OK, 1, "inside"},
        {"offset past the list", STRRET_OFFSET, 40, item, nullptr, S_OK, 0, ""},
        {"offset text without end", STRRET_OFFSET, 2, unterminated, nullptr, S_OK, 1, "abcd"},
        {"offset into the terminator", STRRET_OFFSET, 7, unterminated, nullptr, S_OK, 1, ""},
        {"unknown type", 9, 0, item, "plain", S_OK, 0, ""},
        {"S_FALSE", STRRET_CSTR, 0, item, "plain", S_FALSE, 0, ""},
        {"failure", STRRET_CSTR, 0, item, "plain", E_FAIL, 0, ""},
    };
    // MAX_PATH - 1 characters are the most that fit with a terminator in both cStr and name.
    const std::string longest = repeat('n', MAX_PATH - 1);
    for (const Case& c : cases) {
        // The lambda captures c by reference and is reassigned each iteration, so it always
        // answers with the current case.
        folder.display_name = [&](PCUITEMID_CHILD, SHGDNF, STRRET* out) {
            out->uType = c.type;
            if (c.type == STRRET_OFFSET) out->uOffset = c.offset;
            // The unknown type 9 gets text too, so its failure comes from the type alone and not
            // from an empty buffer.
            if (c.type == STRRET_CSTR || c.type == 9) std::strcpy(out->cStr, c.c_text ? c.c_text : longest.c_str());
            return c.result;
        };
        EXPECT_EQ(display_name_of(&folder, reinterpret_cast<LPCITEMIDLIST>(c.list), SHGDN_NORMAL, name), c.ok)
            << c.what;
        EXPECT_EQ(std::string(name), c.name ? c.name : longest) << c.what;
    }
    // A null folder gives 0.
    EXPECT_EQ(display_name_of(nullptr, nullptr, SHGDN_NORMAL, name), 0);
}

// A temporary folder with one Japanese-named picture, seen through the shell.
struct RealNames : testing::Test {
    // Declared first, so COM is up before SetUp and goes down only after every other member is
    // gone.
    ComScope com;
    TempDir dir;
    IShellFolder* desktop = nullptr;
    IShellFolder* folder = nullptr;
    LPITEMIDLIST folder_pidl = nullptr;
    LPITEMIDLIST item = nullptr;  // relative to folder
    std::string file;
    char name[MAX_PATH];

    void SetUp() override {
        file = dir.file(HYOUJI ".jpg");
        ASSERT_TRUE(make_file(file, 10));
        ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
        // The shell takes wide names, so the code page path goes through wide_text first.
        folder_pidl = parse_display_name(desktop, wide_text(dir.path()).c_str());
        ASSERT_NE(folder_pidl, nullptr);
        ASSERT_EQ(desktop->BindToObject(folder_pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)),
                  S_OK);
        // Parsed through the folder, so item is relative to folder_pidl.
        item = parse_display_name(folder, wide_text(HYOUJI ".jpg").c_str());
        ASSERT_NE(item, nullptr);
    }
    // shell_free is given null when SetUp stopped at a failed assertion;
    // ShellAllocator.BlocksAreZeroed checks that freeing null is harmless.
    void TearDown() override {
        shell_free(item);
        shell_free(folder_pidl);
        if (folder) folder->Release();
        if (desktop) desktop->Release();
    }
};

TEST_F(RealNames, ParsingNameIsTheFullPath) {
    ASSERT_EQ(display_name_of(folder, item, SHGDN_FORPARSING, name), 1);
    // Compared ignoring case, so only the characters of the path must agree.
    EXPECT_EQ(lstrcmpiA(name, file.c_str()), 0) << name;
    // With SHGDN_INFOLDER the parsing name is the file's name within the folder, without the
    // folder's path.
    ASSERT_EQ(display_name_of(folder, item, SHGDN_INFOLDER | SHGDN_FORPARSING, name), 1);
    EXPECT_STREQ(name, HYOUJI ".jpg");

    // The same item reached from the desktop through the joined list.
    LPITEMIDLIST absolute = pidl_concat(folder_pidl, item);
    ASSERT_NE(absolute, nullptr);
    ASSERT_EQ(display_name_of(desktop, absolute, SHGDN_FORPARSING, name), 1);
    EXPECT_EQ(lstrcmpiA(name, file.c_str()), 0) << name;
    shell_free(absolute);
}

TEST_F(RealNames, NormalNameFollowsHideFileExt) {
    {
        // Each setting restores the registry value when its block ends, so the second block starts
        // from the old value.
        HideFileExtSetting shown(0);
        ASSERT_EQ(display_name_of(folder, item, SHGDN_NORMAL, name), 1);
        EXPECT_STREQ(name, HYOUJI ".jpg");
    }
    {
        HideFileExtSetting hidden(1);
        ASSERT_EQ(display_name_of(folder, item, SHGDN_NORMAL, name), 1);
        // Under Wine a HideFileExt of 1 drops the extension from the normal name.
        EXPECT_STREQ(name, HYOUJI);
        // The name on disk keeps its extension.
        ASSERT_EQ(display_name_of(folder, item, SHGDN_INFOLDER | SHGDN_FORPARSING, name), 1);
        EXPECT_STREQ(name, HYOUJI ".jpg");
    }
}

TEST_F(RealNames, ParsingFailures) {
    const std::string missing = dir.file("missing.jpg");
    EXPECT_EQ(parse_display_name(desktop, wide_text(missing).c_str()), nullptr);
    // A name of MAX_PATH characters inside the folder: both too long and absent.
    const std::string too_long = dir.path() + "\\" + repeat('x', MAX_PATH);
    EXPECT_EQ(parse_display_name(desktop, wide_text(too_long).c_str()), nullptr);
    // A null folder or a null name both give null.
    EXPECT_EQ(parse_display_name(nullptr, wide_text(dir.path()).c_str()), nullptr);
    EXPECT_EQ(parse_display_name(desktop, nullptr), nullptr);
}

TEST_F(RealNames, SpecialFoldersHaveNames) {
    LPITEMIDLIST drives = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
    EXPECT_EQ(display_name_of(desktop, drives, SHGDN_NORMAL, name), 1);
    EXPECT_STRNE(name, "");
    shell_free(drives);

    // A zeroed ITEMIDLIST is only a terminator, the empty list that names the folder it is given
    // to.
    const ITEMIDLIST empty{};  // the desktop itself
    EXPECT_EQ(display_name_of(desktop, &empty, SHGDN_NORMAL, name), 1);
    EXPECT_STRNE(name, "");
}

TEST_F(RealNames, FileInfoOfTheJoinedList) {
    SHFILEINFOA info{};
    // Takes the folder's absolute list and the item's relative list separately.
    ASSERT_EQ(shell_file_info(&info, folder_pidl, item, SHGFI_DISPLAYNAME), 1);
    EXPECT_STRNE(info.szDisplayName, "");
    // Any index of 0 or more is a place in the system image list.
    EXPECT_GE(shell_icon_index(folder_pidl, item, SHGFI_SYSICONINDEX | SHGFI_SMALLICON), 0);
    // A folder list of null stands for the desktop: the absolute list alone.
    LPITEMIDLIST absolute = pidl_concat(folder_pidl, item);
    EXPECT_GE(shell_icon_index(nullptr, absolute, SHGFI_SYSICONINDEX | SHGFI_SMALLICON), 0);
    shell_free(absolute);
}

TEST(ShellAllocator, BlocksAreZeroed) {
    auto* block = static_cast<BYTE*>(shell_alloc_zeroed(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
    shell_free(block);
    // Freeing null must do nothing.
    shell_free(nullptr);
}

TEST(ModuleDir, IsTheExecutablesFolder) {
    char folder[MAX_PATH];
    // module_dir writes the folder of the running executable, without a trailing backslash.
    ASSERT_EQ(module_dir(folder), 1);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const size_t length = std::strlen(folder);
    ASSERT_GT(length, 0u);
    EXPECT_NE(folder[length - 1], '\\');
    EXPECT_EQ(std::strncmp(exe, folder, length), 0);
    // The executable's path must be the folder, one backslash and a name with no further
    // separator.
    EXPECT_EQ(exe[length], '\\');
    EXPECT_EQ(std::strchr(exe + length + 1, '\\'), nullptr);
}
