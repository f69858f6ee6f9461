// The 32-bit plug-ins' calling convention: their exports and the progress
// callback are __stdcall, which pops its own arguments. A call made as to a
// __cdecl function would leave the stack short by those bytes at each call,
// unseen until a crash. The plug-in kvstack reports what the code after each
// call into it does with the arguments, and checks the stack around its own
// call of the progress callback. 64-bit code has one calling convention:
// there is nothing to check.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "pictures/plugins/kvpic_control.h"
#include "pictures/susie_host.h"
#include "support/test_support.h"

#ifdef __i386__

namespace {

std::string take_variable(const char* name) {
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    SetEnvironmentVariableA(name, nullptr);
    return length < sizeof value ? std::string(value, length) : std::string("(too long)");
}

std::string exe_dir() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string dir(path, length);
    return dir.substr(0, dir.rfind('\\'));
}

struct List {
    PluginList* list = plugins_new();
    ~List() { plugins_free(list); }
    operator PluginList*() const { return list; }
};

// The plug-ins' entry points as their interface declares them.
using SusieProgress = int(WINAPI*)(int step, int steps, LONG_PTR data);
using SusieIsSupported = int(WINAPI*)(LPCSTR path, void* first_bytes);
using SusieGetPicture = int(WINAPI*)(LPCSTR path, LONG_PTR offset, unsigned flag, HLOCAL* info, HLOCAL* pixels,
                                     SusieProgress progress, LONG_PTR data);
using CdeclIsSupported = int(__cdecl*)(LPCSTR path, void* first_bytes);

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// IsSupported called through a pointer of each convention, as this compiler
// calls them: what the plug-in reports of each call site is the reference
// for Korvane's own. The frame pointer puts the stack back on return, even
// after the __cdecl call that leaves it short.
template <typename Function>
__attribute__((noinline, optimize("no-omit-frame-pointer"))) int call_through(FARPROC address, LPCSTR path,
                                                                               void* first_bytes) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address))(path, first_bytes);
}

int __cdecl cdecl_progress(int, int, LONG_PTR) { return 0; }

class PluginCallingConvention : public testing::Test {
protected:
    void SetUp() override {
        take_variable("KVPIC_STACK");
        take_variable("KVPIC_CALLERS");
        folder = dir.file("plugins");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        const std::string source = exe_dir() + "\\kvstack.spi";
        ASSERT_TRUE(CopyFileA(source.c_str(), (folder + "\\kvstack.spi").c_str(), FALSE)) << source;
        picture = dir.file("a.kvp");
        ASSERT_TRUE(write_file_bytes(picture, kvpic_file(kvpic_normal, 5, 4)));
        first_bytes = kvpic_file(kvpic_normal, 5, 4);
        first_bytes.resize(kvpic_first_bytes);
    }

    TempDir dir;
    std::string folder;
    std::string picture;
    std::vector<BYTE> first_bytes;
};

// Korvane's calls of IsSupported and GetPicture, made by its plug-in host
// read after read, are never followed by a __cdecl call's clean-up, and its
// progress callback pops its own arguments: a stack that lost bytes at each
// call would not last.
TEST_F(PluginCallingConvention, KorvaneCallsThePluginAndIsCalledBackAsStdcall) {
    HMODULE plugin = LoadLibraryA((folder + "\\kvstack.spi").c_str());
    ASSERT_NE(plugin, nullptr);
    const FARPROC is_supported = GetProcAddress(plugin, "IsSupported");
    call_through<SusieIsSupported>(is_supported, picture.c_str(), first_bytes.data());
    const std::string stdcall_site = take_variable("KVPIC_CALLERS");
    call_through<CdeclIsSupported>(is_supported, picture.c_str(), first_bytes.data());
    const std::string cdecl_site = take_variable("KVPIC_CALLERS");
    FreeLibrary(plugin);
    // The two conventions' call sites must tell apart, else there is
    // nothing to compare with.
    ASSERT_NE(stdcall_site, cdecl_site);
    ASSERT_EQ(stdcall_site.rfind("IsSupported:", 0), 0u) << stdcall_site;

    // The plug-in host makes the calls now; it tells through the report
    // folder it inherits when it starts.
    TempDir report;
    SetEnvironmentVariableA("KVPIC_REPORT", report.path().c_str());
    {
        List list;
        ASSERT_TRUE(load_plugin_list(folder.c_str(), list));
        for (int read = 0; read < 50; ++read) {
            PackedDib packed = susie_read_picture(list, picture_path(picture).c_str());
            ASSERT_NE(packed, nullptr) << "read " << read;
            GlobalFree(packed);
        }
    }
    SetEnvironmentVariableA("KVPIC_REPORT", nullptr);
    const Bytes callers = read_file_bytes(report.file("KVPIC_CALLERS.txt"));
    const std::string sites(callers.begin(), callers.end());
    EXPECT_EQ(count_of(sites, "IsSupported:"), 50u) << sites;
    EXPECT_EQ(count_of(sites, "GetPicture:"), 50u) << sites;
    // A __cdecl call's clean-up after a call: never, whatever else the
    // host's compiled code does next.
    EXPECT_EQ(count_of(sites, ":pops;"), 0u) << sites;
    const Bytes stack = read_file_bytes(report.file("KVPIC_STACK.txt"));
    EXPECT_TRUE(stack.empty()) << std::string(stack.begin(), stack.end());
}

// The plug-in's own check of the callback sees a __cdecl one.
TEST_F(PluginCallingConvention, ThePluginSeesACdeclCallback) {
    HMODULE plugin = LoadLibraryA((folder + "\\kvstack.spi").c_str());
    ASSERT_NE(plugin, nullptr);
    const auto get_picture =
        reinterpret_cast<SusieGetPicture>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "GetPicture")));
    HLOCAL info = nullptr, pixels = nullptr;
    get_picture(picture.c_str(), 0, 0, &info, &pixels,
                reinterpret_cast<SusieProgress>(reinterpret_cast<void (*)()>(&cdecl_progress)), 0);
    EXPECT_EQ(take_variable("KVPIC_STACK"), "the progress callback leaves its arguments on the stack;");
    if (info) LocalFree(info);
    if (pixels) LocalFree(pixels);
    FreeLibrary(plugin);
}

}  // namespace

#endif
