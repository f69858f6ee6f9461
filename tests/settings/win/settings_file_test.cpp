// The settings store against real INI files through the profile functions.
// Relies on the runner's code page 932 (LANG=ja_JP.UTF-8), which makes the
// profile functions keep Shift-JIS text byte for byte.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "settings/font_text.h"
#include "support/test_support.h"

namespace {

// Kept as raw code page 932 bytes, so comparisons against the font and the saved file need no
// conversion.
const char kDefaultFace[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック
// This layout loads when the file has no ToolBar key, and the first save writes it back unchanged.
const char kDefaultToolBar[] = "-1,0,8,0,2,3,0,1,0,4,5,0,9,10,0,6,0,7";

// What the start-up passes in: the view's start-folder fields and the
// placement, as they are before the load.
struct Loaded {
    // A Folder value longer than this loads cut to 258 characters, as OddValuesAreTakenAsTheyCome
    // checks.
    char folder_path[MAX_PATH];
    // Set to 12345 before each load so that a missing key shows up as the load's own value.
    int special_folder;
    // The load fills showCmd, flags and rcNormalPosition. On a missing file, length stays 0.
    WINDOWPLACEMENT placement;
};

class SettingsFile : public ::testing::Test {
protected:
    // The load and save act on the global settings, so it is reset for every test.
    void SetUp() override {
        settings = Settings{};
        // Only the path is made here. No file exists until a test writes or saves one, which
        // MissingFileGivesEveryDefault relies on.
        ini_ = dir_.file("Korvane.ini");
    }

    Loaded load() {
        Loaded loaded{};
        // The 'x' fill shows whether the load writes a terminated string instead of leaving old
        // bytes.
        std::memset(loaded.folder_path, 'x', sizeof loaded.folder_path);
        loaded.special_folder = 12345;
        // The load returns 1 even for a missing or non-text file. EXPECT is used so the filled
        // struct still comes back.
        EXPECT_EQ(settings_load_from(ini_.c_str(), loaded.folder_path, &loaded.special_folder, &loaded.placement), 1);
        return loaded;
    }

    void save(const char* folder_path, int special_folder, const WINDOWPLACEMENT& placement) {
        // The save returns 1 even when nothing can be written, as
        // UnwritablePlaceSavesNothingAndSucceeds shows.
        EXPECT_EQ(settings_save_to(ini_.c_str(), nullptr, folder_path, special_folder, &placement), 1);
    }

    std::string file_text() const {
        // Reads raw bytes so line ends and double-byte text are compared as stored. An absent file
        // reads as empty.
        const Bytes bytes = read_file_bytes(ini_);
        return std::string(bytes.begin(), bytes.end());
    }

    void write_file(const std::string& text) const {
        // ASSERT inside a helper ends only the helper. The calling test goes on after a failed
        // write.
        ASSERT_TRUE(write_file_bytes(ini_, Bytes(text.begin(), text.end())));
    }

    TempDir dir_;
    std::string ini_;
};

WINDOWPLACEMENT placement_of(UINT show, UINT flags, LONG left, LONG top, LONG right, LONG bottom) {
    WINDOWPLACEMENT placement{};
    // length is set here, but a load never restores it, so tests compare only the other fields.
    placement.length = sizeof placement;
    placement.showCmd = show;
    placement.flags = flags;
    placement.rcNormalPosition = RECT{left, top, right, bottom};
    return placement;
}

TEST_F(SettingsFile, MissingFileGivesEveryDefault) {
    const Loaded loaded = load();
    EXPECT_EQ(settings.FileNameColor, 0u);
    EXPECT_EQ(settings.SizeColor, COLORREF(RGB(0xFF, 0xCC, 0x88)));
    EXPECT_EQ(settings.PictColor, COLORREF(RGB(0x66, 0x88, 0xFF)));
    EXPECT_EQ(settings.ForcusColor, COLORREF(RGB(0x55, 0x99, 0xEE)));
    EXPECT_EQ(settings.IconSizeX, 32);
    EXPECT_EQ(settings.IconSizeY, 32);
    EXPECT_EQ(settings.IconSpace, 10);
    EXPECT_EQ(settings.susie.Use, 0);
    EXPECT_STREQ(settings.susie.Dir, "");
    EXPECT_EQ(settings.picture.Orientation, 1);
    EXPECT_EQ(settings.thumbnail.Threads, 0);
    EXPECT_EQ(settings.WindowRestore, 1);
    EXPECT_EQ(settings.SaveFolderPos, 1);
    EXPECT_EQ(settings.CheckFolder, 1);
    EXPECT_STREQ(settings.ToolBar, kDefaultToolBar);
    EXPECT_STREQ(loaded.folder_path, "");
    EXPECT_EQ(loaded.special_folder, 0);  // the desktop
    EXPECT_EQ(loaded.placement.length, 0u);
    EXPECT_EQ(loaded.placement.showCmd, 1u);
    EXPECT_EQ(loaded.placement.flags, 1u);
    EXPECT_EQ(loaded.placement.rcNormalPosition.left, 0);
    EXPECT_EQ(loaded.placement.rcNormalPosition.top, 0);
    // CW_USEDEFAULT is 0x80000000, which a later save writes as -2147483648.
    EXPECT_EQ(loaded.placement.rcNormalPosition.right, CW_USEDEFAULT);
    EXPECT_EQ(loaded.placement.rcNormalPosition.bottom, CW_USEDEFAULT);
    LOGFONTA font;
    default_font(&font);
    // Compared as raw memory, so every byte must equal default_font's output, including the bytes
    // after the face name's terminator.
    EXPECT_EQ(std::memcmp(&settings.TextLogFont, &font, sizeof font), 0);
    EXPECT_STREQ(settings.TextLogFont.lfFaceName, kDefaultFace);
    EXPECT_TRUE(read_file_bytes(ini_).empty());  // loading creates nothing
}

// Sections and keys come in the order of the first write; the exact bytes
// (CR LF line ends, no blank line between sections) are the profile
// functions' form as Wine writes it.
TEST_F(SettingsFile, FirstSaveWritesSectionsAndKeysInOrder) {
    // Load first, so every key not changed below still holds its default when saved.
    load();
    settings.IconSizeX = 128;
    settings.IconSizeY = 64;
    std::strcpy(settings.susie.Dir, "plugins");
    settings.susie.Use = 1;
    // The folder is the shown one, given by the caller: 写真 in code page 932.
    save("C:\\\x8e\xca\x90\x5e", -1, placement_of(3, 2, 10, 20, 810, 620));
    // Colors are written as decimal COLORREF values; RGB(0xFF,0xCC,0x88) is 0x88CCFF = 8965375.
    // WindowWidth and WindowHeight carry right and bottom unchanged (810 and 620), not
    // differences. The cache keys appear with their defaults although the test never sets them.
    const std::string expected = std::string() +
        "[color]\r\n"
        "FileNameColor=0\r\n"
        "SizeColor=8965375\r\n"
        "PictColor=16746598\r\n"
        "ForcusColor=15636821\r\n"
        "[size]\r\n"
        "IconSizeX=128\r\n"
        "IconSizeY=64\r\n"
        "IconSpace=10\r\n"
        "[susie]\r\n"
        "Use=1\r\n"
        "Dir=plugins\r\n"
        "[picture]\r\n"
        "Orientation=1\r\n"
        "[thumbnail]\r\n"
        "Threads=0\r\n"
        "[cache]\r\n"
        "Use=1\r\n"
        "MaxMB=256\r\n"
        "[window]\r\n"
        "WindowRestore=1\r\n"
        "WindowState=3\r\n"
        "WindowFlags=2\r\n"
        "WindowPosX=10\r\n"
        "WindowPosY=20\r\n"
        "WindowWidth=810\r\n"
        "WindowHeight=620\r\n"
        "SaveFolderPos=1\r\n"
        "Folder=C:\\\x8e\xca\x90\x5e\r\n"
        "FolderSpecial=-1\r\n"
        "ToolBar=" + kDefaultToolBar + "\r\n"
        "CheckFolder=1\r\n"
        "[font]\r\n"
        "TextLogFont=-15,0,0,0,400,0,0,0,128,1,2,1,1,\"" + kDefaultFace + "\"\r\n";
    // Whole-file equality, so any change in key order, spelling or added keys fails here.
    EXPECT_EQ(file_text(), expected);
}

TEST_F(SettingsFile, SavedValuesLoadBack) {
    settings.FileNameColor = 0xFFFFFFFF;  // beyond 0xFFFFFF, written as -1
    settings.SizeColor = 0x00123456;
    // 0x80000000 is beyond int range yet round-trips, as does INT_MIN for lfHeight below.
    settings.PictColor = 0x80000000;
    settings.ForcusColor = 1;
    settings.IconSizeX = -7;
    settings.IconSizeY = INT_MAX;
    settings.IconSpace = INT_MIN;
    settings.WindowRestore = 5;
    settings.SaveFolderPos = 2;
    settings.CheckFolder = 0;
    // A quoted comma in ToolBar survives, since the layout is kept as text and not reparsed on
    // load.
    std::strcpy(settings.ToolBar, "-1,3,\"x,y\"");
    std::strcpy(settings.susie.Dir, "C:\\\x95\x5c\\spi");  // 表 ends in a backslash byte
    settings.susie.Use = -1;
    settings.picture.Orientation = 0;
    settings.thumbnail.Threads = 3;
    LOGFONTA font{};
    font.lfHeight = INT_MIN;
    font.lfWeight = 700;
    font.lfItalic = 255;
    font.lfCharSet = 0;
    std::strcpy(font.lfFaceName, "Arial");
    settings.TextLogFont = font;
    // Extreme rectangle values round-trip unchanged, with no clamping of minimized or out-of-range
    // positions.
    save("D:\\pictures", 5, placement_of(2, 0, -32000, -32000, INT_MIN, INT_MAX));
    // Copies are taken before the reset, since the load writes into the same global.
    const Settings saved = settings;
    const SusieSettings saved_susie = settings.susie;

    // susie is reset on its own as well, so a passing compare cannot come from leftover values.
    settings = Settings{};
    settings.susie = SusieSettings{};
    const Loaded loaded = load();
    EXPECT_EQ(settings.FileNameColor, saved.FileNameColor);
    EXPECT_EQ(settings.SizeColor, saved.SizeColor);
    EXPECT_EQ(settings.PictColor, saved.PictColor);
    EXPECT_EQ(settings.ForcusColor, saved.ForcusColor);
    EXPECT_EQ(settings.IconSizeX, saved.IconSizeX);
    EXPECT_EQ(settings.IconSizeY, saved.IconSizeY);
    EXPECT_EQ(settings.IconSpace, saved.IconSpace);
    EXPECT_EQ(settings.WindowRestore, saved.WindowRestore);
    EXPECT_EQ(settings.SaveFolderPos, saved.SaveFolderPos);
    EXPECT_EQ(settings.CheckFolder, saved.CheckFolder);
    EXPECT_STREQ(settings.ToolBar, saved.ToolBar);
    EXPECT_EQ(std::memcmp(&settings.TextLogFont, &saved.TextLogFont, sizeof(LOGFONTA)), 0);
    EXPECT_STREQ(settings.susie.Dir, saved_susie.Dir);
    EXPECT_EQ(settings.susie.Use, saved_susie.Use);
    EXPECT_EQ(settings.picture.Orientation, 0);
    EXPECT_EQ(settings.thumbnail.Threads, 3);
    EXPECT_STREQ(loaded.folder_path, "D:\\pictures");
    EXPECT_EQ(loaded.special_folder, 5);
    EXPECT_EQ(loaded.placement.showCmd, 2u);
    EXPECT_EQ(loaded.placement.flags, 0u);
    EXPECT_EQ(loaded.placement.rcNormalPosition.left, -32000);
    EXPECT_EQ(loaded.placement.rcNormalPosition.top, -32000);
    EXPECT_EQ(loaded.placement.rcNormalPosition.right, INT_MIN);
    EXPECT_EQ(loaded.placement.rcNormalPosition.bottom, INT_MAX);
}

TEST_F(SettingsFile, WindowRestoreZeroKeepsTheStoredPlacement) {
    load();
    // This first save stores the placement that the later save must keep.
    save("", 0, placement_of(3, 2, 10, 20, 810, 620));

    // One run with WindowRestore 0: the window moves and the font changes.
    load();
    settings.WindowRestore = 0;
    std::strcpy(settings.TextLogFont.lfFaceName, "Arial");
    // With WindowRestore 0, this placement is not written, but the font change still is.
    save("", 0, placement_of(1, 0, 300, 400, 500, 600));

    const Loaded loaded = load();
    EXPECT_EQ(settings.WindowRestore, 0);
    EXPECT_STREQ(settings.TextLogFont.lfFaceName, "Arial");
    // These values come from the first save, not the second.
    EXPECT_EQ(loaded.placement.showCmd, 3u);
    EXPECT_EQ(loaded.placement.flags, 2u);
    EXPECT_EQ(loaded.placement.rcNormalPosition.left, 10);
    EXPECT_EQ(loaded.placement.rcNormalPosition.top, 20);
    EXPECT_EQ(loaded.placement.rcNormalPosition.right, 810);
    EXPECT_EQ(loaded.placement.rcNormalPosition.bottom, 620);
}

TEST_F(SettingsFile, WindowRestoreZeroOnAFirstSaveWritesTheDefaultPlacement) {
    load();
    settings.WindowRestore = 0;
    save("", 0, placement_of(3, 2, 10, 20, 810, 620));
    // With no stored placement to keep, the load's defaults are written, and CW_USEDEFAULT appears
    // as -2147483648.
    EXPECT_NE(file_text().find("WindowRestore=0\r\nWindowState=1\r\nWindowFlags=1\r\nWindowPosX=0\r\nWindowPosY=0\r\n"
                               "WindowWidth=-2147483648\r\nWindowHeight=-2147483648\r\n"),
              std::string::npos)
        << file_text();
}

TEST_F(SettingsFile, SaveFolderPosZeroKeepsTheStoredFolder) {
    load();
    save("C:\\old", -1, placement_of(1, 0, 0, 0, 100, 100));
    load();
    settings.SaveFolderPos = 0;
    // With SaveFolderPos 0, the new folder and its special number are not written.
    save("C:\\new", 17, placement_of(1, 0, 0, 0, 100, 100));

    const Loaded loaded = load();
    EXPECT_EQ(settings.SaveFolderPos, 0);
    EXPECT_STREQ(loaded.folder_path, "C:\\old");
    EXPECT_EQ(loaded.special_folder, -1);

    // Without a stored folder nothing is written for it at all.
    TempDir other;
    // SaveFolderPos is still 0 here, and this new file has no stored folder.
    ini_ = other.file("Korvane.ini");
    save("C:\\new", 17, placement_of(1, 0, 0, 0, 100, 100));
    // The leading newline keeps "CheckFolder=" from matching.
    EXPECT_EQ(file_text().find("\nFolder="), std::string::npos);
    EXPECT_EQ(file_text().find("FolderSpecial="), std::string::npos);
    // With no FolderSpecial key, the load gives 0.
    EXPECT_EQ(load().special_folder, 0);
}

TEST_F(SettingsFile, OddValuesAreTakenAsTheyCome) {
    const std::string long_text(600, 'L');
    write_file("[color]\r\nFileNameColor=2147483647\r\nSizeColor=-1\r\nPictColor=16777216\r\nForcusColor=junk\r\n"
               "[size]\r\nIconSizeX=-2147483648\r\nIconSizeY=2147483647\r\nIconSpace=-10\r\n"
               "[susie]\r\nUse=7\r\nDir=" + long_text + "\r\n"
               "[window]\r\nWindowState=-3\r\nWindowWidth=99\r\nFolder=" + long_text + "\r\n"
               "FolderSpecial=-1000\r\nToolBar=" + long_text + "\r\n"
               "[font]\r\nTextLogFont=-2147483648,0,0,0,400,0,0,0,128,1,2,1,1,\"" + long_text + "\"\r\n");
    const Loaded loaded = load();
    // Values outside 24 bits load unchanged, with no masking to RGB.
    EXPECT_EQ(settings.FileNameColor, 0x7FFFFFFFu);
    EXPECT_EQ(settings.SizeColor, 0xFFFFFFFFu);
    EXPECT_EQ(settings.PictColor, 0x1000000u);
    EXPECT_EQ(settings.ForcusColor, 0u);  // not a number
    EXPECT_EQ(settings.IconSizeX, INT_MIN);
    EXPECT_EQ(settings.IconSizeY, INT_MAX);
    EXPECT_EQ(settings.IconSpace, -10);
    EXPECT_EQ(settings.susie.Use, 7);
    // The long Dir, Folder and ToolBar values are cut to 258, 258 and 510 characters.
    EXPECT_EQ(std::string(settings.susie.Dir), std::string(258, 'L'));
    EXPECT_EQ(std::string(loaded.folder_path), std::string(258, 'L'));
    EXPECT_EQ(std::string(settings.ToolBar), std::string(510, 'L'));
    EXPECT_EQ(loaded.special_folder, -1000);
    // A negative WindowState is taken as its unsigned bit pattern.
    EXPECT_EQ(loaded.placement.showCmd, UINT(-3));
    // Only WindowWidth is given, so right changes while bottom keeps CW_USEDEFAULT.
    EXPECT_EQ(loaded.placement.rcNormalPosition.right, 99);
    EXPECT_EQ(loaded.placement.rcNormalPosition.bottom, CW_USEDEFAULT);
    EXPECT_EQ(settings.TextLogFont.lfHeight, INT_MIN);
    // The font text is read with 511 characters: the face is cut there, then to its buffer.
    EXPECT_EQ(std::string(settings.TextLogFont.lfFaceName), std::string(31, 'L'));
}

// A number is written back as it was used: beyond 32 bits it is the key's
// default, never a wrapped value; a cache limit below one megabyte is one.
TEST_F(SettingsFile, NumbersAreWrittenBackAsTheyWereUsed) {
    // stored is the key's text in the file, and used is what the load yields and the save must
    // write back.
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
        int used;
    };
    // Some values cannot be taken as a number: 99999999999 and -2147483649 overflow 32 bits, so
    // the key's default is used. "12abc" reads up to the first non-digit as 12. An empty value
    // counts as absent, giving ForcusColor's default 0xEE9955 = 15636821. MaxMB 0 is raised to 1.
    const Case cases[] = {
        {"size", "IconSizeX", "99999999999", 32},
        {"size", "IconSizeY", "-2147483649", 32},
        {"size", "IconSpace", "abc", 0},  // no number, as the profile functions read it
        {"color", "FileNameColor", "2147483648", 0},
        {"color", "SizeColor", "-2147483648", INT_MIN},
        {"color", "PictColor", "12abc", 12},
        {"color", "ForcusColor", "", 15636821},
        {"cache", "MaxMB", "0", 1},
        {"thumbnail", "Threads", "4294967297", 0},
    };
    // One heading a section: the profile functions read only the first.
    std::string text;
    for (const Case& c : cases) {
        // Opens a section only for the first case or on a change of section, which works because
        // each section's cases are adjacent.
        if (&c == cases || std::strcmp(c.section, (&c - 1)->section)) text += std::string("[") + c.section + "]\r\n";
        text += std::string(c.key) + "=" + c.stored + "\r\n";
    }
    write_file(text);
    const Loaded loaded = load();
    EXPECT_EQ(settings.IconSizeX, 32);
    EXPECT_EQ(settings.IconSizeY, 32);
    EXPECT_EQ(settings.IconSpace, 0);
    EXPECT_EQ(settings.FileNameColor, 0u);
    EXPECT_EQ(settings.SizeColor, COLORREF(INT_MIN));
    EXPECT_EQ(settings.PictColor, 12u);
    EXPECT_EQ(settings.ForcusColor, 15636821u);
    EXPECT_EQ(settings.cache.MaxMB, 1);
    EXPECT_EQ(settings.thumbnail.Threads, 0);
    // Saves with an empty folder and the loaded placement, so only the numbers above matter.
    save("", 0, loaded.placement);
    const std::string saved = file_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The trailing CR LF keeps, for example, "=12" from matching a longer number.
        EXPECT_NE(saved.find(std::string(c.key) + "=" + std::to_string(c.used) + "\r\n"), std::string::npos);
    }
    // A negative MaxMB is also raised to 1.
    write_file("[cache]\r\nMaxMB=-5\r\n");
    load();
    EXPECT_EQ(settings.cache.MaxMB, 1);
}

TEST_F(SettingsFile, NonTextFileLoadsWithoutHarm) {
    std::string garbage;
    // Deterministic bytes standing in for a binary file, so every run sees the same input.
    for (int i = 0; i < 4096; ++i) garbage += char((i * 7919 + i / 13) & 0xFF);
    // A section after the binary bytes is still found and read.
    garbage += "\r\n[size]\r\nIconSizeX=48\r\n";
    write_file(garbage);
    load();
    EXPECT_EQ(settings.IconSizeX, 48);
    // This only checks that each string ends inside its buffer, not what it holds.
    EXPECT_LT(std::strlen(settings.ToolBar), sizeof settings.ToolBar);
    EXPECT_LT(std::strlen(settings.susie.Dir), sizeof settings.susie.Dir);
}

TEST_F(SettingsFile, UnwritablePlaceSavesNothingAndSucceeds) {
    load();
    // The save does not create the missing folder and still reports success.
    ini_ = dir_.file("missing") + "\\Korvane.ini";  // a folder that does not exist
    save("C:\\x", -1, placement_of(1, 0, 0, 0, 100, 100));
    EXPECT_EQ(GetFileAttributesA(dir_.file("missing").c_str()), INVALID_FILE_ATTRIBUTES);

    // A folder under the INI's name makes the save fail silently and leaves the folder in place.
    ASSERT_TRUE(CreateDirectoryA(dir_.file("folder.ini").c_str(), nullptr));
    ini_ = dir_.file("folder.ini");  // the name is taken by a folder
    save("C:\\x", -1, placement_of(1, 0, 0, 0, 100, 100));
    EXPECT_NE(GetFileAttributesA(ini_.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(SettingsIniPath, IsKorvaneIniBesideTheExecutable) {
    char path[MAX_PATH];
    ASSERT_EQ(settings_ini_path(path), 1);
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::string expected(module);
    // The expected path is the module path up to its last backslash, followed by the INI name.
    expected = expected.substr(0, expected.rfind('\\')) + "\\Korvane.ini";
    EXPECT_EQ(std::string(path), expected);
}

}  // namespace
