// The clipboard in the shell's formats: what copy and cut put there, what a
// paste reads back from any program, and a clipboard another program holds.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "support/clipboard_holder.h"
#include "transfer/clipboard.h"
#include "transfer/path_list.h"

namespace {

// Reads a double-null-terminated UTF-16 list: each name runs to its own null, and an empty name
// ends the walk, so L"C:\\a\0C:\\b\0\0" gives two entries. It unlocks and frees the handle, so
// each handle from ClipboardGetFiles is passed here once and not used after.
std::vector<std::wstring> paths_of(HGLOBAL list) {
    std::vector<std::wstring> paths;
    const auto* text = static_cast<const WCHAR*>(GlobalLock(list));
    for (const WCHAR* path = text; *path; path += std::wcslen(path) + 1) paths.push_back(path);
    GlobalUnlock(list);
    GlobalFree(list);
    return paths;
}

// Puts a block on the clipboard as another program would.
void put_raw(UINT format, const void* bytes, SIZE_T size) {
    // SetClipboardData takes ownership of a moveable global block on success, so the block is not
    // freed here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying first drops every format already there, including any preferred-effect format an
    // earlier put left. That is why the pastes that follow report effect 0.
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();
}

// A CF_HDROP block of UTF-16 names as another program writes it.
std::vector<BYTE> wide_drop(const std::vector<std::wstring>& names) {
    // Lays out a DROPFILES header: byte 0 sets the 20-byte offset of the first name and byte 16
    // sets the wide flag, with the point and the non-client flag left 0. Each name follows with
    // its null, at two bytes per UTF-16 unit, then two zero bytes end the list. {L"C:\\a"} gives
    // 20 + 10 + 2 = 32 bytes, and no names gives 22.
    std::vector<BYTE> block(20, 0);
    block[0] = 20;
    block[16] = 1;
    for (const std::wstring& name : names) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(name.c_str());
        block.insert(block.end(), bytes, bytes + (name.size() + 1) * 2);
    }
    block.insert(block.end(), {0, 0});
    return block;
}

TEST(Clipboard, CopyAndCutPutWideNamesAndTheirEffect) {
    // 日本.jpg, and 한.jpg, which code page 932 cannot hold.
    for (const std::wstring name : {L"C:\\\u65e5\u672c.jpg", L"C:\\\uD55C.jpg"}) {
        // Appending two nulls gives name, null, null, so the list ends after this one name.
        std::wstring list = name + L'\0' + L'\0';
        ASSERT_TRUE(ClipboardPutFiles(list.c_str(), DROPEFFECT_COPY));
        EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY));
        ASSERT_TRUE(OpenClipboard(nullptr));
        // The handle stays owned by the clipboard, so it is copied while the clipboard is open and
        // never freed here.
        HANDLE drop = GetClipboardData(CF_HDROP);
        ASSERT_NE(drop, nullptr);
        std::vector<BYTE> bytes(GlobalSize(drop));
        std::memcpy(bytes.data(), GlobalLock(drop), bytes.size());
        GlobalUnlock(drop);
        CloseClipboard();
        // What ClipboardPutFiles writes must match another program's layout byte for byte, wide
        // names included.
        EXPECT_EQ(bytes, wide_drop({name}));
        HGLOBAL read = ClipboardGetFiles();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(paths_of(read), std::vector<std::wstring>{name});
        EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_COPY)) << "reading leaves the data there";
    }
    // The literal's own null after the embedded one gives the double null that ends the list.
    ASSERT_TRUE(ClipboardPutFiles(L"C:\\b.dat\0", DROPEFFECT_MOVE));
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_MOVE));
    EXPECT_TRUE(ClipboardEmpty());
    EXPECT_EQ(ClipboardGetFiles(), nullptr);
    EXPECT_EQ(ClipboardPreferredEffect(), 0u);
}

TEST(Clipboard, AnotherProgramsNamesArriveWholeOrNotAtAll) {
    // Three characters of drive and separator plus 256 make 259, the longest case that arrives;
    // one character more is dropped.
    std::wstring longest = L"C:\\" + std::wstring(256, L'n');
    struct Case {
        const char* what;
        std::vector<std::wstring> names;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"several names come last first", {L"C:\\a", L"C:\\b", L"C:\\c"}, {L"C:\\c", L"C:\\b", L"C:\\a"}},
        {"259 characters arrive whole", {longest}, {longest}},
        {"names code page 932 cannot hold arrive whole", {L"C:\\caf\u00e9", L"C:\\\U0001F600"},
         {L"C:\\\U0001F600", L"C:\\caf\u00e9"}},
        {"260 characters do not fit", {longest + L"x"}, {}},
        {"no names", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> block = wide_drop(c.names);
        put_raw(CF_HDROP, block.data(), block.size());
        HGLOBAL read = ClipboardGetFiles();
        ASSERT_NE(read, nullptr) << c.what;
        EXPECT_EQ(paths_of(read), c.expected) << c.what;
        // put_raw empties the clipboard and writes only CF_HDROP, so there is no effect to read.
        EXPECT_EQ(ClipboardPreferredEffect(), 0u) << "no effect given: copy is the default";
    }
    // A CF_HDROP handle smaller than its header is no list at all.
    const BYTE shortBlock[8] = {20};
    put_raw(CF_HDROP, shortBlock, sizeof shortBlock);
    EXPECT_EQ(ClipboardGetFiles(), nullptr);
    ClipboardEmpty();
}

TEST(Clipboard, AClipboardHeldByAnotherProgramStaysAsItWas) {
    ASSERT_TRUE(ClipboardPutFiles(L"C:\\kept.dat\0", DROPEFFECT_MOVE));
    {
        // The inner block ends the holder's life before the clipboard is read again below.
        ClipboardHolder holder;
        ASSERT_TRUE(holder.held);
        EXPECT_FALSE(ClipboardPutFiles(L"C:\\other.dat\0", DROPEFFECT_COPY));
        EXPECT_EQ(ClipboardGetFiles(), nullptr);
        EXPECT_EQ(ClipboardPreferredEffect(), 0u);
        // A false answer here means the clipboard was not emptied, which the reads after the block
        // confirm.
        EXPECT_FALSE(ClipboardEmpty());
    }
    EXPECT_EQ(ClipboardPreferredEffect(), DWORD(DROPEFFECT_MOVE));
    HGLOBAL read = ClipboardGetFiles();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(paths_of(read), std::vector<std::wstring>{L"C:\\kept.dat"});
    ClipboardEmpty();
}

}  // namespace
