// The resources linked into the program: strings come out of LoadStringA in
// code page 932, the accelerator table holds the keys of the commands, the
// version resource carries the project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/resource_ids.h"
#include "app/version.h"
#include "view/command_ids.h"

namespace {

std::string load_string(UINT id) {
    char text[512] = {};
    int length = LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text);
    return std::string(text, length > 0 ? length : 0);
}

TEST(Resources, StringsComeInCodePage932) {
    // Wine gives code page 932 only with the Japanese locale that the runner sets.
    ASSERT_EQ(GetACP(), 932u);
    // "デスクットップへ" and "'%s'をごみ箱に移してもよろしいですか？" in Shift-JIS.
    EXPECT_EQ(load_string(IDM_GO_DESKTOP), "\x83\x66\x83\x58\x83\x4e\x83\x62\x83\x67\x83\x62\x83\x76\x82\xd6");
    EXPECT_EQ(load_string(IDS_CONFIRM_RECYCLE),
              "'%s'\x82\xf0\x82\xb2\x82\xdd\x94\xa0\x82\xc9\x88\xda\x82\xb5\x82\xc4\x82\xe0\x82\xe6"
              "\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48");
    // Half-width katakana stay single bytes: "新しいﾌｫﾙﾀﾞ".
    EXPECT_EQ(load_string(IDS_NEW_FOLDER_NAME), "\x90\x56\x82\xb5\x82\xa2\xcc\xab\xd9\xc0\xde");
    EXPECT_EQ(load_string(IDS_PAGE_SUSIE), "SUSIE");
    EXPECT_EQ(load_string(IDM_ICON_128), "128x128");
}

TEST(Resources, EveryStringOfTheTableIsThere) {
    for (UINT id = 40041; id <= 40060; ++id) EXPECT_FALSE(load_string(id).empty()) << id;
    for (UINT id : {40001, 40005, 40007, 40008, 40009, 40010, 40012, 40013, 40014, 40027, 40035, 40036, 40037,
                    40038, 40039, 40040})
        EXPECT_FALSE(load_string(id).empty()) << id;
    // Commands without a button or menu item have no text.
    EXPECT_TRUE(load_string(IDM_MOVE_UP).empty());
}

struct AcceleratorCase {
    WORD key;
    BYTE modifiers;
    WORD command;
};

TEST(Resources, AcceleratorTableMatchesTheCommands) {
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    ACCEL entries[64];
    int count = CopyAcceleratorTableA(table, entries, 64);
    const BYTE virt = FVIRTKEY | FNOINVERT;
    const AcceleratorCase expected[] = {
        {VK_HOME, virt | FCONTROL, IDM_GO_DESKTOP},
        {'T', virt | FCONTROL | FSHIFT, IDM_SORT_TYPE},
        {'S', virt | FCONTROL | FSHIFT, IDM_SORT_SIZE},
        {'F', virt | FCONTROL | FSHIFT, IDM_SORT_NAME},
        {VK_BACK, virt, IDM_GO_UP},
        {'C', virt | FSHIFT, IDM_GO_MYCOMPUTER},
        {'+', FNOINVERT, IDM_ICON_LARGER},
        {'-', FNOINVERT, IDM_ICON_SMALLER},
        {'F', virt | FSHIFT, IDM_GO_PERSONAL},
        {'T', virt | FSHIFT, IDM_CHOOSE_FOLDER},
        {'O', virt | FSHIFT, IDM_SETTINGS},
        {VK_RETURN, virt, IDM_OPEN},
        {VK_HOME, virt, IDM_MOVE_HOME},
        {VK_END, virt, IDM_MOVE_END},
        {VK_UP, virt, IDM_MOVE_UP},
        {VK_DOWN, virt, IDM_MOVE_DOWN},
        {VK_RIGHT, virt, IDM_MOVE_RIGHT},
        {VK_LEFT, virt, IDM_MOVE_LEFT},
        {VK_PRIOR, virt, IDM_PAGE_UP},
        {VK_NEXT, virt, IDM_PAGE_DOWN},
        {'J', virt | FSHIFT, IDM_TYPE_FOLDER},
        {VK_F5, virt, IDM_REFRESH},
        {VK_RETURN, virt | FCONTROL, IDM_FIT_TOGGLE},
        {VK_F2, virt, IDM_RENAME},
        {VK_DELETE, virt | FSHIFT, IDM_DELETE_NOW},
        {VK_DELETE, virt, IDM_DELETE},
        {VK_F1, virt, IDM_HELP},
        {'C', virt | FCONTROL, IDM_COPY},
        {'V', virt | FCONTROL, IDM_PASTE},
        {'X', virt | FCONTROL, IDM_CUT},
        {VK_RETURN, virt | FALT, IDM_PROPERTIES},
        {VK_RETURN, virt | FSHIFT, IDM_VIEW_PICTURE},
        {'A', virt | FCONTROL, IDM_SELECT_ALL},
        {VK_SPACE, virt | FCONTROL, IDM_TOGGLE_SELECTION},
        {VK_HOME, virt | FSHIFT, IDM_EXTEND_HOME},
        {VK_END, virt | FSHIFT, IDM_EXTEND_END},
        {VK_UP, virt | FSHIFT, IDM_EXTEND_UP},
        {VK_DOWN, virt | FSHIFT, IDM_EXTEND_DOWN},
        {VK_RIGHT, virt | FSHIFT, IDM_EXTEND_RIGHT},
        {VK_LEFT, virt | FSHIFT, IDM_EXTEND_LEFT},
        {VK_PRIOR, virt | FSHIFT, IDM_EXTEND_PAGE_UP},
        {VK_NEXT, virt | FSHIFT, IDM_EXTEND_PAGE_DOWN},
        {VK_UP, virt | FCONTROL, IDM_FOCUS_UP},
        {VK_DOWN, virt | FCONTROL, IDM_FOCUS_DOWN},
        {VK_RIGHT, virt | FCONTROL, IDM_FOCUS_RIGHT},
        {VK_LEFT, virt | FCONTROL, IDM_FOCUS_LEFT},
    };
    ASSERT_EQ(count, int(std::size(expected)));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(entries[i].key, expected[i].key) << i;
        EXPECT_EQ(entries[i].fVirt, expected[i].modifiers) << i;
        EXPECT_EQ(entries[i].cmd, expected[i].command) << i;
    }
    DestroyAcceleratorTable(table);
}

// One image of an icon group, as its own header gives it.
struct IconImage {
    int width, height, bit_count;
};

// The images of an icon group resource, read from the group's own directory
// and from each image's header: LoadImage would stretch any of them to the
// size asked for.
std::vector<IconImage> icon_group_images(UINT id) {
    HMODULE module = GetModuleHandleA(nullptr);
    std::vector<IconImage> images;
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(id), RT_GROUP_ICON);
    if (!group) return images;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    const DWORD size = SizeofResource(module, group);
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries.
    if (!bytes || size < 6) return images;
    const int count = bytes[4] | bytes[5] << 8;
    if (size < 6u + 14u * count) return images;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = bytes + 6 + 14 * i;
        const WORD image_id = WORD(entry[12] | entry[13] << 8);
        HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(image_id), RT_ICON);
        if (!image || SizeofResource(module, image) < sizeof(BITMAPINFOHEADER)) continue;
        BITMAPINFOHEADER header;
        std::memcpy(&header, LockResource(LoadResource(module, image)), sizeof header);
        // The directory's 0 means 256; the image's height counts its mask too.
        const int listed_width = entry[0] ? entry[0] : 256, listed_height = entry[1] ? entry[1] : 256;
        EXPECT_EQ(header.biWidth, listed_width) << "image " << image_id;
        EXPECT_EQ(header.biHeight, 2 * listed_height) << "image " << image_id;
        images.push_back({int(header.biWidth), int(header.biHeight / 2), int(header.biBitCount)});
    }
    return images;
}

TEST(Resources, IconsHaveTheirSizes) {
    // The program's icon: 32 x 32, in 16 and in 256 colours.
    std::vector<IconImage> program = icon_group_images(IDI_KORVANE);
    ASSERT_EQ(program.size(), 2u);
    std::vector<int> bit_counts;
    for (const IconImage& image : program) {
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        bit_counts.push_back(image.bit_count);
    }
    std::sort(bit_counts.begin(), bit_counts.end());
    EXPECT_EQ(bit_counts, (std::vector<int>{4, 8}));
    // OK's check mark: 16 x 16, as the buttons load it.
    std::vector<IconImage> ok = icon_group_images(IDI_OK);
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0].width, 16);
    EXPECT_EQ(ok[0].height, 16);
    HICON loaded = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_OK), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    EXPECT_NE(loaded, nullptr);
    DestroyIcon(loaded);
}

// Read as the Details page of the file's properties reads it: the fixed
// numbers, then the texts under the translation the resource names.
TEST(Resources, VersionInformationCarriesTheProjectVersion) {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const WORD numbers[] = {KORVANE_VERSION_NUMBERS};
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(numbers[1], numbers[0]));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(numbers[3], numbers[2]));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    // Japanese, Unicode: the block the texts below are read from.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x411);
    EXPECT_EQ(translation[1], 1200);
    auto text = [&](const wchar_t* name) {
        std::wstring key = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
        return VerQueryValueW(block.data(), key.c_str(), &value, &length) && length > 0
                   ? std::wstring(static_cast<const wchar_t*>(value))
                   : std::wstring();
    };
    EXPECT_EQ(text(L"ProductName"), L"Korvane");
    EXPECT_EQ(text(L"ProductVersion"), L"" KORVANE_VERSION_TEXT);
    EXPECT_EQ(text(L"FileVersion"), L"" KORVANE_VERSION_TEXT);
    EXPECT_NE(text(L"LegalCopyright").find(L"Copyright"), std::wstring::npos);
    // "Korvane サムネイル画像ブラウザ"
    EXPECT_EQ(text(L"FileDescription"), L"Korvane \x30b5\x30e0\x30cd\x30a4\x30eb\x753b\x50cf\x30d6\x30e9\x30a6\x30b6");
}

}  // namespace
