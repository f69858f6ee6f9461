// The manifest every program carries, read back from the built files, and
// what it asks for as the running program sees it: common controls 6 under
// the rebar and toolbar.
#include "../../view/win/gui_fixture.h"

#include <commctrl.h>

#include <cctype>
#include <string>
#include <string_view>

#include "app/frame.h"

namespace {

std::string manifest_of(const wchar_t* path) {
    HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return "";
    std::string text;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    if (const void* bytes = loaded ? LockResource(loaded) : nullptr)
        text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

// The start tag of the first element named name that has the attribute
// (when one is given), or "".
std::string start_tag(std::string_view xml, std::string_view name, std::string_view attribute = {}) {
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        std::size_t end = xml.find('>', at);
        if (end == std::string_view::npos) break;
        std::string_view tag = xml.substr(at, end - at + 1);
        if (tag.substr(1, name.size()) != name) continue;
        char after = tag[name.size() + 1];
        if (after != ' ' && after != '\n' && after != '>' && after != '/') continue;
        if (attribute.empty() || tag.find(attribute) != std::string_view::npos) return std::string(tag);
    }
    return "";
}

std::string attribute_of(std::string_view tag, std::string_view key) {
    for (std::size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        std::size_t value = at + key.size();
        bool whole = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n');
        if (!whole || tag.substr(value, 2) != "=\"") continue;
        value += 2;
        return std::string(tag.substr(value, tag.find('"', value) - value));
    }
    return "<none>";
}

// The text inside the first element named name.
std::string text_of(std::string_view xml, std::string_view name) {
    std::string tag = start_tag(xml, name);
    if (tag.empty()) return "<none>";
    std::size_t begin = xml.find(tag) + tag.size();
    std::size_t end = xml.find("</" + std::string(name) + ">", begin);
    return end == std::string_view::npos ? "<none>" : std::string(xml.substr(begin, end - begin));
}

// The file of the module holding address, in lower case.
std::string module_file_at(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const char*>(address), &module))
        return "";
    char name[MAX_PATH] = "";
    GetModuleFileNameA(module, name, MAX_PATH);
    std::string file = name;
    for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
    return file;
}

void expect_korvane_manifest(const wchar_t* path) {
    SCOPED_TRACE(testing::Message() << path);
    const std::string xml = manifest_of(path);
    ASSERT_FALSE(xml.empty()) << "no manifest resource 1";

    const std::string controls = start_tag(xml, "assemblyIdentity", "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(attribute_of(controls, "version"), "6.0.0.0");
    EXPECT_EQ(attribute_of(controls, "publicKeyToken"), "6595b64144ccf1df");
    EXPECT_EQ(attribute_of(controls, "processorArchitecture"), "*");
    EXPECT_EQ(attribute_of(start_tag(xml, "requestedExecutionLevel"), "level"), "asInvoker");

    // A setting under another namespace is silently ignored.
    constexpr std::string_view k2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    constexpr std::string_view k2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    const struct {
        std::string_view name, space, text;
    } settingsExpected[] = {
        {"dpiAware", k2005, "true/pm"},
        {"dpiAwareness", k2016, "PerMonitorV2, PerMonitor"},
        {"longPathAware", k2016, "true"},
    };
    for (const auto& expected : settingsExpected) {
        EXPECT_EQ(attribute_of(start_tag(xml, expected.name), "xmlns"), expected.space) << expected.name;
        EXPECT_EQ(text_of(xml, expected.name), expected.text) << expected.name;
    }
    // Vista, 7, 8, 8.1, 10 and 11.
    for (std::string_view id : {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_FALSE(start_tag(xml, "supportedOS", "Id=\"" + std::string(id) + "\"").empty()) << id;
}

TEST(Manifest, BothProgramsCarryTheirEntries) {
    expect_korvane_manifest(KORVANE_PROGRAM_PATH);
    expect_korvane_manifest(KORVANE_THUMBNAIL_TOOL_PATH);
}

using CommonControls = GuiTest;

TEST_F(CommonControls, RebarAndToolbarComeUpWithVersion6) {
    start();
    // The window procedures of both bars are the side-by-side assembly's,
    // which the manifest asks for, not the system folder's version 5.
    for (HWND bar : {frame.topBar, frame.toolbar}) {
        ASSERT_NE(bar, nullptr);
        const std::string file = module_file_at(reinterpret_cast<const void*>(GetWindowLongPtrW(bar, GWLP_WNDPROC)));
        EXPECT_NE(file.find("_microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::string::npos) << file;
    }

    // The bars as the main window made them: the rebar took the version 6
    // band record, the toolbar has its buttons and their tooltips.
    HWND rebar = frame.topBar;
    ASSERT_NE(rebar, nullptr);
    EXPECT_EQ(SendMessageA(rebar, RB_GETBANDCOUNT, 0, 0), 1);
    REBARBANDINFOA band{};
    band.cbSize = REBARBANDINFOA_V6_SIZE;
    band.fMask = RBBIM_CHILD | RBBIM_ID;
    ASSERT_TRUE(SendMessageA(rebar, RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&band)));
    EXPECT_EQ(band.hwndChild, frame.toolbar);
    EXPECT_GT(SendMessageA(frame.toolbar, TB_BUTTONCOUNT, 0, 0), 0);
    EXPECT_NE(reinterpret_cast<HWND>(SendMessageA(frame.toolbar, TB_GETTOOLTIPS, 0, 0)), nullptr);
    RECT bar{};
    GetWindowRect(rebar, &bar);
    EXPECT_GE(bar.bottom - bar.top, 16);
}

}  // namespace
