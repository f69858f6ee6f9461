// The plug-in host with real DLLs: the test plug-ins (tests/pictures/plugins)
// are built beside this executable and copied into temporary folders; they
// run in korvane-plugins.exe, copied beside it by the build.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pictures/bmp_builder.h"
#include "pictures/picture_loader.h"
#include "pictures/resampler.h"
#include "pictures/plugins/kvpic_control.h"
#include "pictures/susie_host.h"
#include "support/test_support.h"

namespace {

constexpr int kWidth = 5;
constexpr int kHeight = 4;

std::string exe_dir() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    return dir.substr(0, dir.rfind('\\'));
}

// Copies a test plug-in built beside this executable.
void copy_plugin(const char* plugin, const std::string& target) {
    const std::string source = exe_dir() + "\\" + plugin + ".spi";
    ASSERT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE)) << source << " -> " << target;
}

Bytes kvpic_file(char mode, int width = kWidth, int height = kHeight) { return ::kvpic_file(mode, width, height); }

// Where the test plug-ins, in their hosts, say what they were asked
// (KVPIC_REPORT): set before any host starts, since a host inherits the
// environment at its start.
const std::string& report_folder() {
    static TempDir folder;
    static const bool set = SetEnvironmentVariableA("KVPIC_REPORT", folder.path().c_str());
    (void)set;
    return folder.path();
}

std::string reported(const char* name) {
    const Bytes bytes = read_file_bytes(report_folder() + "\\" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The names of the plug-ins asked by IsSupported since the last call.
std::string take_asked() {
    std::string log = reported("log.txt");
    DeleteFileA((report_folder() + "\\log.txt").c_str());
#ifndef _WIN64
    // Every plug-in of the 32-bit build is one: its test plug-ins name
    // themselves with a "32" this build's tests leave out.
    for (std::size_t at = log.find("32;"); at != std::string::npos; at = log.find("32;", at)) log.erase(at, 2);
#endif
    return log;
}

// Threads of this process now.
int thread_count() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// The plug-in hosts this process started that are still running.
std::vector<DWORD> plugin_host_ids() {
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            std::strncmp(entry.szExeFile, "korvane-plugins", 15) == 0)
            ids.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return ids;
}

// Sets a file's write time a second later, its contents kept.
void touch(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER time{{written.dwLowDateTime, written.dwHighDateTime}};
    time.QuadPart += 10000000;
    written = {time.LowPart, time.HighPart};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
}

std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(BYTE(c)));
    return text;
}

struct List {
    PluginList* list = plugins_new();
    ~List() { plugins_free(list); }
    operator PluginList*() const { return list; }
};

std::vector<std::string> paths_of(const PluginList* list) {
    std::vector<std::string> paths;
    for (int i = 0; i < plugin_count(list); ++i) paths.push_back(plugin_at(list, i)->path);
    return paths;
}

// No plug-in DLL is ever loaded into Korvane's process.
int loaded_here(const PluginList* list) {
    int loaded = 0;
    for (int i = 0; i < plugin_count(list); ++i) loaded += GetModuleHandleA(plugin_at(list, i)->load_path) != nullptr;
    return loaded;
}

// The bytes of a 32-bit DIB section's pixels, bottom row first.
Bytes bitmap_pixels(HBITMAP bitmap) {
    DIBSECTION section{};
    if (!bitmap || GetObjectA(bitmap, sizeof section, &section) != int(sizeof section)) return {};
    const auto* pixels = static_cast<const BYTE*>(section.dsBm.bmBits);
    return Bytes(pixels, pixels + 4 * std::size_t(section.dsBm.bmWidth) * section.dsBm.bmHeight);
}

// The thumbnail the loader makes of a plug-in's picture, read where the
// host delivered it, against the one scaled from a copy of the picture:
// empty when they differ (or either is missing).
std::string thumbnail_against_copy(PluginList* list, const std::string& path, int box) {
    ThumbnailResult result{};
    if (make_thumbnail(picture_path(path).c_str(), box, box, &result, list) != 1) return "no thumbnail";
    const Bytes made = bitmap_pixels(result.bitmap);
    DeleteObject(result.bitmap);
    PackedDib copy = susie_read_picture(list, picture_path(path).c_str());
    if (!copy) return "no copy";
    const ThumbnailSize fitted = fit_into_box(result.width, result.height, box, box);
    HBITMAP scaled = scale_packed_dib(copy, result.width, result.height, fitted.width, fitted.height);
    GlobalFree(copy);
    const Bytes expected = bitmap_pixels(scaled);
    DeleteObject(scaled);
    if (expected.empty()) return "no scaled copy";
    return made == expected ? "" : "pixels differ";
}

class SusieHost : public testing::Test {
protected:
    void SetUp() override {
        report_folder();
        take_asked();
    }

    // A folder of its own holding one plug-in.
    std::string folder_with(const char* plugin) {
        std::string folder = dir.file("folder" + std::to_string(folders++));
        EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        copy_plugin(plugin, folder + "\\" + plugin + ".spi");
        return folder;
    }

    std::string picture(const std::string& name, const Bytes& bytes) {
        std::string path = dir.file(name);
        EXPECT_TRUE(write_file_bytes(path, bytes));
        return path;
    }

    TempDir dir;
    int folders = 0;
};

TEST_F(SusieHost, ListsTheDllsOfTheFolderWithoutLoadingThem) {
    copy_plugin("kvpic", dir.file("kvpic.spi"));
    copy_plugin("kvnoget", dir.file("kvnoget.spi"));
    copy_plugin("kvpic", dir.file("kvpic.dll"));
    copy_plugin("kvpic", dir.file("old.spi_"));
    ASSERT_TRUE(write_file_bytes(dir.file("text.spi"), Bytes(300, 'x')));
    ASSERT_TRUE(write_file_bytes(dir.file("short.spi"), Bytes{'M', 'Z'}));
    ASSERT_TRUE(CreateDirectoryA(dir.file("x.spi").c_str(), nullptr));
    if (sizeof(void*) == 8) copy_plugin("kvfail", dir.file("kvfail.sph"));

    List list;
    EXPECT_EQ(load_plugin_list(dir.path().c_str(), list), 1);
    std::vector<std::string> paths = paths_of(list);
    std::vector<std::string> expected = {dir.file("kvnoget.spi"), dir.file("kvpic.spi")};
    // *.sph come after every *.spi, whatever the search order within each.
    if (sizeof(void*) == 8) {
        ASSERT_EQ(paths.size(), 3u);
        EXPECT_EQ(paths.back(), dir.file("kvfail.sph"));
        paths.pop_back();
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, expected);
    for (int i = 0; i < plugin_count(list); ++i) EXPECT_EQ(plugin_at(list, i)->bits, int(sizeof(void*) * 8));
    EXPECT_EQ(loaded_here(list), 0);
    EXPECT_EQ(plugin_hosts_running(list), 0);

    // A folder with none, and a second folder appended to the same list.
    List empty;
    EXPECT_EQ(load_plugin_list(dir.file("nothing").c_str(), empty), 0);
    EXPECT_EQ(plugin_count(empty), 0);
    std::string second = folder_with("kvfail");
    EXPECT_EQ(load_plugin_list(second.c_str(), list), 1);
    EXPECT_EQ(paths_of(list).back(), second + "\\kvfail.spi");
}

TEST_F(SusieHost, PluginsTheUserHasNotEnabledAreNeverLoaded) {
    // An empty folder value is the current directory, wherever Korvane was
    // started: a DLL placed there must not run unless plug-ins are on.
    copy_plugin("kvpic", dir.file("kvpic.spi"));
    char previous[MAX_PATH];
    ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, previous));
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    for (int use : {0, 2, -1}) EXPECT_EQ(plugins_for_settings(use, ""), nullptr) << "Use=" << use;
    PluginList* list = plugins_for_settings(1, "");
    EXPECT_EQ(plugin_count(list), 1);
    EXPECT_EQ(plugin_hosts_running(list), 0);  // listed; a host starts when a file needs it
    EXPECT_EQ(plugin_host_starts(list), 0);
    plugins_free(list);
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(take_asked(), "");
}

// The 64-bit Korvane gives a 32-bit plug-in to korvane-plugins32.exe, in
// the list's order across both hosts: here a 64-bit *.spi that fails, the
// 32-bit one, then a 64-bit *.sph that would also read the file. Where the
// 32-bit host cannot run (or is not beside Korvane), its plug-ins are
// passed over and the settings can say so. (The 32-bit build has one host.)
#ifdef _WIN64
TEST_F(SusieHost, A32BitPluginIsReadByThe32BitHostInTheListsOrder) {
    const char* plugin32 = KVPIC_PLUGIN32;
    if (GetFileAttributesA(plugin32) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no 32-bit build at " << plugin32;
    ASSERT_TRUE(CopyFileA(plugin32, dir.file("kvpic32.spi").c_str(), FALSE));
    copy_plugin("kvfail", dir.file("kvfail.spi"));
    copy_plugin("kvpic", dir.file("kvpic.sph"));
    const std::string host32 = exe_dir() + "\\korvane-plugins32.exe";
    const bool have_host32 = CopyFileA(KVPIC_HOST32, host32.c_str(), FALSE) != 0;
    struct Remove {
        std::string path;
        ~Remove() { DeleteFileA(path.c_str()); }
    } remove{host32};
    const std::string file = picture("a.kvp", kvpic_file(kvpic_normal));

    List list;
    ASSERT_EQ(load_plugin_list(dir.path().c_str(), list), 1);
    ASSERT_EQ(plugin_count(list), 3);
    std::vector<int> bits;
    for (int i = 0; i < 3; ++i) bits.push_back(plugin_at(list, i)->bits);
    std::vector<int> sorted_bits(bits.begin(), bits.begin() + 2);
    std::sort(sorted_bits.begin(), sorted_bits.end());
    EXPECT_EQ(sorted_bits, (std::vector<int>{32, 64}));
    EXPECT_EQ(bits[2], 64);
    const int missing = plugin_hosts_missing(list);
    EXPECT_EQ(missing & 1, 0);
    take_asked();
    PackedDib packed = susie_read_picture(list, picture_path(file).c_str());
    EXPECT_NE(packed, nullptr);
    GlobalFree(packed);
    const std::string asked = take_asked();
    if (missing & 2) {
        EXPECT_EQ(asked, "kvfail;kvpic;");  // the *.sph
        if (have_host32) GTEST_SKIP() << "this system runs no 32-bit program";
        return;
    }
    // The *.spi in their folder's order, then the *.sph, which is not asked.
    EXPECT_EQ(asked, bits[0] == 32 ? "kvpic32;" : "kvfail;kvpic32;");
    EXPECT_EQ(loaded_here(list), 0);
}
#endif

// The folder value as configured stays in path; the host loads the DLL by
// its absolute path, so a file of the same relative name in the current
// directory is never loaded instead (the decoy would fail the read).
TEST_F(SusieHost, FolderValuesAndWhereTheDllComesFrom) {
    const std::string value = "kvtest-" + std::to_string(GetCurrentProcessId());
    const std::string beside_exe = exe_dir() + "\\" + value;
    ASSERT_TRUE(CreateDirectoryA(beside_exe.c_str(), nullptr));
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code error;
            std::filesystem::remove_all(path, error);
        }
    } remove{beside_exe};
    copy_plugin("kvpic", beside_exe + "\\kvpic.spi");
    // The decoy: the failing plug-in under the same relative name.
    ASSERT_TRUE(CreateDirectoryA(dir.file(value).c_str(), nullptr));
    copy_plugin("kvfail", dir.file(value) + "\\kvpic.spi");
    copy_plugin("kvpic", dir.file("kvpic.spi"));

    char old_directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old_directory);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));

    struct Case {
        std::string value;
        std::string path;
        std::string loaded_from;
    };
    const Case cases[] = {
        {value, value + "\\kvpic.spi", beside_exe + "\\kvpic.spi"},
        {value + "\\", value + "\\kvpic.spi", beside_exe + "\\kvpic.spi"},
        {dir.path(), dir.file("kvpic.spi"), dir.file("kvpic.spi")},
        {dir.path() + "\\", dir.file("kvpic.spi"), dir.file("kvpic.spi")},
        {"", "kvpic.spi", dir.file("kvpic.spi")},  // the current directory
        // From the root of the current drive, not from Korvane's folder.
        {dir.path().substr(2), dir.path().substr(2) + "\\kvpic.spi", dir.file("kvpic.spi")},
    };
    const std::string file = picture("a.kvp", kvpic_file(kvpic_normal));
    for (const Case& c : cases) {
        SCOPED_TRACE("folder value \"" + c.value + "\"");
        List list;
        ASSERT_EQ(load_plugin_list(c.value.c_str(), list), 1);
        ASSERT_EQ(plugin_count(list), 1);
        const PluginEntry* entry = plugin_at(list, 0);
        EXPECT_EQ(std::string(entry->path), c.path);
        EXPECT_EQ(lower(entry->load_path), lower(c.loaded_from));
        PackedDib packed = susie_read_picture(list, picture_path(file).c_str());
        EXPECT_NE(packed, nullptr);
        GlobalFree(packed);
    }
    SetCurrentDirectoryA(old_directory);
}

std::wstring long_form(const std::string& path) {
    wchar_t wide[1024];
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 1024);
    return L"\\\\?\\" + std::wstring(wide, length > 0 ? length - 1 : 0);
}

// A folder whose pattern still fits in 260 bytes while one entry's path
// would not: that file is passed over, the shorter name is listed, and a
// value that does not fit at all finds nothing.
TEST_F(SusieHost, PassesOverPathsThatDoNotFit) {
    const std::size_t folder_length = 250;  // "\\*.spi" fits, "\\kvpic.spi" does not
    ASSERT_LT(dir.path().size() + 2, folder_length);
    const std::string folder = dir.path() + "\\" + std::string(folder_length - dir.path().size() - 1, 'd');
    ASSERT_TRUE(CreateDirectoryW(long_form(folder).c_str(), nullptr));
    const std::string built = exe_dir() + "\\kvpic.spi";
    ASSERT_TRUE(CopyFileW(long_form(built).c_str(), long_form(folder + "\\kvpic.spi").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(long_form(built).c_str(), long_form(folder + "\\k.spi").c_str(), FALSE));

    List list;
    EXPECT_EQ(load_plugin_list(folder.c_str(), list), 1);
    EXPECT_EQ(paths_of(list), std::vector<std::string>{folder + "\\k.spi"});

    List none;
    EXPECT_EQ(load_plugin_list(std::string(400, 'a').c_str(), none), 0);
    EXPECT_EQ(load_plugin_list((dir.path() + "\\" + std::string(300, 'b')).c_str(), none), 0);
    EXPECT_EQ(plugin_count(none), 0);

    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(long_form(folder)), error);
}

// What the host makes of each delivery: header, colour table and pixels
// copied; refused when there is no header, the picture is too large, or the
// blocks do not hold the colours or pixels the header claims.
TEST_F(SusieHost, RepacksWhatThePluginDeliversWhenItsBlocksHoldIt) {
    struct Case {
        char mode;
        int refused;
        DWORD entries;  // in the PackedDib's table
    };
    const Case cases[] = {
        {kvpic_normal, 0, 0},
        {kvpic_colours_24, 0, 0},     // no table, the size computed
        {kvpic_palette, 0, 256},
        {kvpic_long_header, 0, 256},  // the table after 108 bytes
        {kvpic_few_colours, 0, 16},
        {kvpic_overflow, 0, 256},     // counts that overflow 32 bits
        {kvpic_bitfields, 0, 3},      // the masks kept
        {kvpic_cut_header, 1, 0},
        {kvpic_huge, 1, 0},
        {kvpic_no_pixels, 1, 0},
        {kvpic_short_rows, 1, 0},
        {kvpic_no_table, 1, 0},
        {kvpic_big_claim, 1, 0},
    };
    List list;
    ASSERT_EQ(load_plugin_list(folder_with("kvpic").c_str(), list), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        const KvpicDelivery d = kvpic_delivery(c.mode, kWidth, kHeight);
        const Bytes file = kvpic_file(c.mode);
        PackedDib packed = susie_read_picture(list, picture_path(picture(std::string("p") + c.mode + ".kvp", file)).c_str());
        if (c.refused) {
            EXPECT_EQ(packed, nullptr);
            GlobalFree(packed);
            continue;
        }
        ASSERT_NE(packed, nullptr);
        const BITMAPINFOHEADER& h = *packed_dib_header(packed);
        const DWORD image = d.stride * kHeight;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, kWidth);
        EXPECT_EQ(h.biHeight, kHeight);
        EXPECT_EQ(h.biBitCount, d.bits);
        EXPECT_EQ(h.biCompression, d.header.biCompression);
        EXPECT_EQ(h.biClrUsed, c.entries);
        EXPECT_EQ(h.biSizeImage, image);
        ASSERT_GE(GlobalSize(packed), 40 + 4 * c.entries + image);

        std::vector<DWORD> table(c.entries), expected_table(c.entries);
        std::memcpy(table.data(), packed_dib_colors(packed), 4 * c.entries);
        for (DWORD i = 0; i < c.entries; ++i) expected_table[i] = kvpic_table_entry(d, i);
        EXPECT_EQ(table, expected_table);
        Bytes rows(image, 0);
        kvpic_rows(d, file.data() + kvpic_header_bytes, rows.data(), image);
        EXPECT_EQ(Bytes(packed_dib_pixels(packed), packed_dib_pixels(packed) + image), rows);
        GlobalFree(packed);
    }
    EXPECT_EQ(plugin_host_starts(list), 1);  // one host for every read
    EXPECT_EQ(loaded_here(list), 0);
}

// A failed GetPicture does not end the search; plug-ins without GetPicture
// are never asked.
TEST_F(SusieHost, AsksThePluginsInOrder) {
    struct Case {
        std::vector<const char*> plugins;
        const char* asked;
        int decoded;
    };
    const Case cases[] = {
        {{"kvfail", "kvpic"}, "kvfail;kvpic;", 1},
        {{"kvnoget", "kvpic"}, "kvpic;", 1},
        {{"kvpic", "kvfail"}, "kvpic;", 1},
        {{"kvfail", "kvnoget"}, "kvfail;", 0},
    };
    const std::string file = picture("a.kvp", kvpic_file(kvpic_normal));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        List list;
        for (const char* plugin : c.plugins) load_plugin_list(folder_with(plugin).c_str(), list);
        ASSERT_EQ(plugin_count(list), int(c.plugins.size()));
        take_asked();
        PackedDib packed = susie_read_picture(list, picture_path(file).c_str());
        EXPECT_EQ(packed != nullptr, c.decoded != 0);
        GlobalFree(packed);
        EXPECT_EQ(take_asked(), c.asked);
        EXPECT_EQ(loaded_here(list), 0);
    }
}

// IsSupported gets the file's first 2176 bytes, zeros after a shorter file,
// read by the plug-in host itself or, through the loader, from the file as
// its own readers left it (a BMP reader that refused the file has read on).
TEST_F(SusieHost, IsSupportedGetsTheFirstBytes) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    Bytes refused_bmp(3000, 0x5A);
    refused_bmp[0] = 'B';
    refused_bmp[1] = 'M';
    struct Case {
        Bytes bytes;
        int read;
    };
    const Case cases[] = {
        {kvpic_file(kvpic_normal, 2, 2), 1},
        {kvpic_file(kvpic_normal, 40, 40), 1},
        {Bytes{'K'}, 0},
        {refused_bmp, 0},
    };
    for (const Case& c : cases) {
        Bytes expected(c.bytes.begin(), c.bytes.begin() + std::min<std::size_t>(c.bytes.size(), kvpic_first_bytes));
        expected.resize(kvpic_first_bytes, 0);
        for (int through_loader : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, through the loader " << through_loader);
            const std::string path = picture("f.kvp", c.bytes);
            DeleteFileA((report_folder() + "\\first_bytes.txt").c_str());
            if (through_loader) {
                ThumbnailResult result{};
                EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 16, 16, &result, list), c.read);
                if (c.read) DeleteObject(result.bitmap);
            } else {
                PackedDib packed = susie_read_picture(list, picture_path(path).c_str());
                EXPECT_EQ(packed != nullptr, c.read != 0);
                GlobalFree(packed);
            }
            EXPECT_EQ(reported("first_bytes.txt"), hex(expected));
        }
    }
    take_asked();
    EXPECT_EQ(susie_read_picture(list, picture_path(dir.file("missing.kvp")).c_str()), nullptr);
    EXPECT_EQ(take_asked(), "");
    EXPECT_EQ(susie_read_picture(nullptr, picture_path(dir.file("missing.kvp")).c_str()), nullptr);
}

// The loader turns to the plug-ins only when given a list, and only for
// files its own readers do not take.
TEST_F(SusieHost, LoaderFallsThroughToPluginsOnlyWithAList) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const Bytes file = kvpic_file(kvpic_normal);
    const std::string path = picture("a.kvp", file);

    ThumbnailResult result{-1, -1, nullptr};
    EXPECT_EQ(make_thumbnail(picture_path(path).c_str(), 0, 0, &result), 0);
    EXPECT_EQ(result.width, -1);
    EXPECT_EQ(take_asked(), "");

    ASSERT_EQ(make_thumbnail(picture_path(path).c_str(), 0, 0, &result, list), 1);
    EXPECT_EQ(take_asked(), "kvpic;");
    EXPECT_EQ(result.width, kWidth);
    EXPECT_EQ(result.height, kHeight);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectA(result.bitmap, sizeof section, &section), int(sizeof section));
    // The bitmap is bottom-up: the file's first pixel is the last row's first.
    const BYTE* top_left = static_cast<const BYTE*>(section.dsBm.bmBits) + 4 * kWidth * (kHeight - 1);
    EXPECT_EQ(Bytes(top_left, top_left + 3), Bytes(file.begin() + 10, file.begin() + 13));
    DeleteObject(result.bitmap);

    // A top-down answer: its size is the picture's, not "40x-30".
    ASSERT_EQ(make_thumbnail(picture_path(picture("d.kvp", kvpic_file(kvpic_top_down))).c_str(), 0, 0, &result, list),
              1);
    EXPECT_EQ(take_asked(), "kvpic;");
    EXPECT_EQ(result.width, kWidth);
    EXPECT_EQ(result.height, kHeight);
    ASSERT_EQ(GetObjectA(result.bitmap, sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmHeight, kHeight);
    // Drawn the right way up: the file's first pixel is still the top left.
    top_left = static_cast<const BYTE*>(section.dsBm.bmBits) + 4 * kWidth * (kHeight - 1);
    EXPECT_EQ(Bytes(top_left, top_left + 3), Bytes(file.begin() + 10, file.begin() + 13));
    DeleteObject(result.bitmap);

    BmpFile bmp;
    bmp.pixels = Bytes(4, 0x40);
    ASSERT_EQ(make_thumbnail(picture_path(picture("b.bmp", make_bmp_bytes(bmp))).c_str(), 0, 0, &result, list), 1);
    DeleteObject(result.bitmap);
    EXPECT_EQ(take_asked(), "");
    EXPECT_EQ(loaded_here(list), 0);
}

// A thumbnail is made straight from the host's mapping: bit for bit the
// one a copy of the picture gives, whatever the plug-in's layout.
TEST_F(SusieHost, ThumbnailsFromTheHostsMappingAreThoseOfACopy) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    for (char mode : {kvpic_normal, kvpic_colours_24, kvpic_palette, kvpic_long_header, kvpic_few_colours,
                      kvpic_overflow, kvpic_bitfields, kvpic_top_down}) {
        const std::string path = picture(std::string("t") + mode + ".kvp", kvpic_file(mode, 37, 23));
        for (int box : {0, 16, 64}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", box " << box);
            EXPECT_EQ(thumbnail_against_copy(list, path, box), "");
        }
    }
    EXPECT_EQ(plugin_host_starts(list), 1);
}

// A picture too large for the mapping a host keeps gets one of its own,
// which Korvane lets go once the thumbnail is made; the pictures before
// and after it still read in the kept one.
TEST_F(SusieHost, APictureLargerThanTheKeptMappingHasOneOfItsOwn) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const int width = 2048, height = 1400;  // 8.2 MiB of rows
    ASSERT_GT(std::uint64_t(width) * 3 * height, plugin_kept_mapping_bytes);
    const std::string small = picture("s.kvp", kvpic_file(kvpic_normal, 40, 30));
    const std::string large = picture("l.kvp", kvpic_file(kvpic_normal, width, height));
    for (const std::string& path : {small, large, small, large}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(thumbnail_against_copy(list, path, 128), "");
    }
    EXPECT_EQ(plugin_host_starts(list), 1);
}

// The system's decoders come after the plug-ins: an icon, which they read,
// is offered to the plug-ins first.
TEST_F(SusieHost, SystemDecodersComeAfterThePlugins) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const Bytes icon = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                        2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 0, 0};
    ThumbnailResult result{};
    ASSERT_EQ(make_thumbnail(picture_path(picture("i.ico", icon)).c_str(), 0, 0, &result, list), 1);
    EXPECT_EQ(take_asked(), "kvpic;");
    EXPECT_EQ(result.width, 1);
    DeleteObject(result.bitmap);
}

// A plug-in that faults on a file ends only its host: the file is no
// picture of its (the system's decoders may still read it), the next file
// is read by a host started again, and the plug-in is not asked for that
// file again until the file changes.
TEST_F(SusieHost, AFaultEndsOnlyTheHostAndThatPluginIsNotAskedAgainForTheFile) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const std::string faulting = picture("x.kvp", kvpic_file(kvpic_fault));
    const std::string next = picture("a.kvp", kvpic_file(kvpic_normal));
    int given_up = -1;
    EXPECT_EQ(susie_read_picture(list, picture_path(faulting).c_str(), nullptr, &given_up), nullptr);
    EXPECT_EQ(given_up, 0) << "refused, not given up";
    EXPECT_EQ(take_asked(), "kvpic;");
    EXPECT_EQ(plugin_hosts_running(list), 0);

    PackedDib packed = susie_read_picture(list, picture_path(next).c_str());
    EXPECT_NE(packed, nullptr);
    GlobalFree(packed);
    EXPECT_EQ(plugin_host_starts(list), 2) << "started again once";

    ThumbnailResult result{};
    ThumbnailRefusal refusal{};
    EXPECT_EQ(make_thumbnail(picture_path(faulting).c_str(), 0, 0, &result, list, nullptr, 1, &refusal), 0);
    EXPECT_EQ(refusal, ThumbnailRefusal::NotAPicture);
    EXPECT_EQ(take_asked(), "kvpic;") << "only for the next file";
    EXPECT_EQ(plugin_host_starts(list), 2);

    touch(faulting);
    EXPECT_EQ(susie_read_picture(list, picture_path(faulting).c_str()), nullptr);
    EXPECT_EQ(take_asked(), "kvpic;") << "a changed file is asked about again";
    EXPECT_EQ(loaded_here(list), 0);
}

// A host that ended while it had nothing to do (ended from outside, or by a
// thread of a plug-in's own) failed no plug-in on the next file: that file
// is read by a host started again, and nothing is noted against it.
TEST_F(SusieHost, AHostThatEndedBetweenFilesCostsTheNextFileNothing) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const std::string file = picture("a.kvp", kvpic_file(kvpic_normal));
    PackedDib packed = susie_read_picture(list, picture_path(file).c_str());
    ASSERT_NE(packed, nullptr);
    GlobalFree(packed);
    const std::vector<DWORD> hosts = plugin_host_ids();
    ASSERT_EQ(hosts.size(), 1u);
    HANDLE host = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, hosts[0]);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(TerminateProcess(host, 1));
    EXPECT_EQ(WaitForSingleObject(host, 5000), WAIT_OBJECT_0);
    CloseHandle(host);
    take_asked();

    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        packed = susie_read_picture(list, picture_path(file).c_str());
        EXPECT_NE(packed, nullptr);
        GlobalFree(packed);
        EXPECT_EQ(take_asked(), "kvpic;");
        EXPECT_EQ(plugin_host_starts(list), 2) << "started again once";
    }
}

// A plug-in that faults as it is loaded is a DLL that does not load: the
// host starts with the others.
TEST_F(SusieHost, APluginThatFaultsAsItLoadsIsPassedOver) {
    List list;
    load_plugin_list(folder_with("kvbadload").c_str(), list);
    load_plugin_list(folder_with("kvpic").c_str(), list);
    ASSERT_EQ(plugin_count(list), 2);
    EXPECT_EQ(plugin_hosts_missing(list), 0);
    PackedDib packed = susie_read_picture(list, picture_path(picture("a.kvp", kvpic_file(kvpic_normal))).c_str());
    EXPECT_NE(packed, nullptr);
    GlobalFree(packed);
    EXPECT_EQ(plugin_host_starts(list), 1);
    EXPECT_EQ(take_asked(), "kvpic;");
}

// A plug-in that does not answer within the bound: its host is ended, the
// file is no picture of its, and the next plug-in and file are read.
TEST_F(SusieHost, APluginThatDoesNotAnswerInTimeIsEnded) {
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    plugins_set_answer_bound(list, 500);
    const std::string hanging = picture("z.kvp", kvpic_file(kvpic_never));
    const ULONGLONG start = GetTickCount64();
    int given_up = -1;
    EXPECT_EQ(susie_read_picture(list, picture_path(hanging).c_str(), nullptr, &given_up), nullptr);
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(given_up, 0);
    EXPECT_EQ(plugin_hosts_running(list), 0);
    PackedDib packed = susie_read_picture(list, picture_path(picture("a.kvp", kvpic_file(kvpic_normal))).c_str());
    EXPECT_NE(packed, nullptr);
    GlobalFree(packed);
    take_asked();
    EXPECT_EQ(susie_read_picture(list, picture_path(hanging).c_str()), nullptr);
    EXPECT_EQ(take_asked(), "");
}

// A read inside a plug-in that never returns, stopped as a worker run is
// stopped: it gives the file up at once, its host is ended, and no thread
// or module of it stays in this process; the next read starts a host again.
TEST_F(SusieHost, AStopEndsTheHostOfAPluginThatNeverReturns) {
    KvpicCallEvents call;  // before the host starts: it inherits the names
    ASSERT_TRUE(call.made());
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const std::string file = picture("a.kvp", kvpic_file(kvpic_normal));
    const int threads_before = thread_count();
    std::atomic<int> stop{0};
    int given_up = 0;
    PackedDib packed = nullptr;
    ULONGLONG stopped_at = 0, returned_at = 0;
    std::thread reader([&] {
        packed = susie_read_picture(list, picture_path(file).c_str(), &stop, &given_up);
        returned_at = GetTickCount64();
    });
    // No ASSERT until the reader is joined.
    EXPECT_EQ(WaitForSingleObject(call.inside.handle, 20000), WAIT_OBJECT_0);
    stopped_at = GetTickCount64();
    stop = 1;
    reader.join();
    EXPECT_LT(returned_at - stopped_at, 1000u);
    EXPECT_EQ(packed, nullptr);
    EXPECT_EQ(given_up, 1);
    EXPECT_EQ(plugin_hosts_running(list), 0);
    EXPECT_EQ(thread_count(), threads_before);
    EXPECT_EQ(loaded_here(list), 0);
    // Nothing was noted against the file: read again, it is asked for.
    SetEvent(call.go.handle);
    packed = susie_read_picture(list, picture_path(file).c_str());
    EXPECT_NE(packed, nullptr);
    GlobalFree(packed);
    EXPECT_EQ(plugin_host_starts(list), 2);
}

// Readers on several threads, as the thumbnail decoders, each with a host
// of its own while the others' are busy, and all their pictures right.
TEST_F(SusieHost, ReadsFromSeveralThreadsUseHostsSideBySide) {
    List list;
    load_plugin_list(folder_with("kvfail").c_str(), list);
    load_plugin_list(folder_with("kvpic").c_str(), list);
    const std::string file = picture("a.kvp", kvpic_file(kvpic_normal));
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                PackedDib packed = susie_read_picture(list, picture_path(file).c_str());
                if (!packed || packed_dib_header(packed)->biWidth != kWidth) ++failures;
                GlobalFree(packed);
            }
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GE(plugin_host_starts(list), 1);
    EXPECT_LE(plugin_host_starts(list), 4);
    // Once no run uses them, one host of each kind is kept.
    plugins_hold(list);
    plugins_let_go(list);
    EXPECT_EQ(plugin_hosts_running(list), 1);
}

// Where the host program is missing, its plug-ins are not used and the
// settings can say so.
TEST_F(SusieHost, AMissingHostLeavesItsPluginsUnused) {
    const std::string own = exe_dir() + "\\korvane-plugins.exe", moved = own + ".moved";
    ASSERT_TRUE(MoveFileA(own.c_str(), moved.c_str()));
    List list;
    load_plugin_list(folder_with("kvpic").c_str(), list);
    EXPECT_EQ(plugin_hosts_missing(list), 1);
    int given_up = -1;
    EXPECT_EQ(susie_read_picture(list, picture_path(picture("a.kvp", kvpic_file(kvpic_normal))).c_str(), nullptr,
                                 &given_up),
              nullptr);
    EXPECT_EQ(given_up, 0);
    EXPECT_TRUE(MoveFileA(moved.c_str(), own.c_str()));
    List none;
    EXPECT_EQ(plugin_hosts_missing(none), 0);
    EXPECT_EQ(plugin_hosts_missing(nullptr), 0);
}

}  // namespace
