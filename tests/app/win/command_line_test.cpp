// Korvane's command line: a folder is shown, a file opens its folder with
// the file current and in the picture window, a path that names nothing
// leaves the INI's folder, and names outside the code page hold.
#include "../../view/win/gui_fixture.h"

#include <string>

#include "app/command_line.h"
#include "app/picture_window.h"
#include "support/bmp_file.h"

namespace {

// Writes through the wide-character API so that names outside the ANSI code page can be created.
// CREATE_ALWAYS replaces an existing file, and success needs every byte written.
bool write_wide(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool done = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return done;
}

// Starts the program as WinMain would, with a chosen command line, then inspects the frame, the
// view state and the picture window. start_with_line may run twice in one test.
class CommandLine : public GuiTest {
protected:
    std::wstring root() const { return wide_text(folder.path()); }

    void TearDown() override {
        // The picture window is a window of its own, so one that a test opened is destroyed here
        // before the base teardown.
        if (IsWindow(frame.pictureWindow)) DestroyWindow(frame.pictureWindow);
        GuiTest::TearDown();
    }

    // Start-up as WinMain does it, with this command line and an INI that
    // remembers ini_folder.
    void start_with_line(const std::wstring& line, const std::string& ini_folder) {
        // The INI is written before start-up reads it, so load_start_settings sees ini_folder as
        // the remembered folder, along with a fixed window placement.
        const std::string ini = "[window]\r\nFolderSpecial=-1\r\nFolder=" + ini_folder +
                                "\r\nCheckFolder=0\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=640\r\n"
                                "WindowHeight=520\r\n";
        ASSERT_TRUE(write_file_bytes(ini_path(), Bytes(ini.begin(), ini.end())));
        // OLE is initialised at most once per test, even when the program is started a second
        // time.
        if (!oleInitialised) oleInitialised = SUCCEEDED(OleInitialize(nullptr));
        // Cleared so that a second start does not carry over the first one's view state.
        viewState = ViewState{};
        HINSTANCE instance = GetModuleHandleA(nullptr);
        ASSERT_TRUE(RegisterMainWindowClass(instance));
        // The target is parsed first because load_start_settings takes it. show_start_picture runs
        // only once the view exists and its state has been found.
        const StartTarget target = start_target_of(line.c_str());
        load_start_settings(target);
        main = CreateMainWindow(instance, window_placement);
        ASSERT_NE(main, nullptr);
        ApplyWindowPlacement(main, &window_placement);
        ShowWindow(main, int(window_placement.showCmd));
        UpdateWindow(main);
        view = frame.viewWindow;
        state = view_state_of(view);
        ASSERT_NE(state, nullptr);
        show_start_picture(target);
        pump(main);
    }
    std::wstring current_path() const {
        // Empty when there is no current item or it has no path, so comparisons need no null
        // check.
        return state->currentItem && state->currentItem->path ? state->currentItem->path : L"";
    }
    int picture_shown() {
        int width = 0, height = 0;
        // Polls up to 500 rounds of 10 ms, pumping messages each time, because the size is known
        // only once the window shows a picture. A result of 0 means nothing appeared.
        for (int round = 0; round < 500; ++round) {
            pump(main);
            if (PictureWindowPictureSize(frame.pictureWindow, &width, &height)) return width;
            Sleep(10);
        }
        return 0;
    }
};

TEST_F(CommandLine, TargetOfTheFirstArgument) {
    const std::wstring sub = root() + L"\\sub folder";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    ASSERT_TRUE(write_wide(sub + L"\\p.bmp", solid_bmp(30, 20, 0, 0, 255)));
    struct Case {
        std::wstring line, folder, picture;
    };
    // Only an existing target counts: a missing file gives no folder, not its parent, and an empty
    // argument gives nothing. A doubled backslash before the closing quote still yields the folder
    // with no trailing backslash.
    const Case cases[] = {
        {L"Korvane.exe", L"", L""},
        {L"Korvane.exe \"" + sub + L"\"", sub, L""},
        {L"Korvane.exe \"" + sub + L"\\\\\"", sub, L""},  // a closing backslash
        {L"\"C:\\Program Files\\Korvane.exe\" \"" + sub + L"\\p.bmp\"", sub, sub + L"\\p.bmp"},
        {L"Korvane.exe \"" + sub + L"\\missing.bmp\"", L"", L""},
        {L"Korvane.exe \"\"", L"", L""},
        {L"Korvane.exe " + root() + L"\\sub", L"", L""},  // unquoted: "...\\sub" names nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(code_page_text(c.line));
        const StartTarget target = start_target_of(c.line.c_str());
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.picture, c.picture);
    }
}

TEST_F(CommandLine, AFolderIsShownInsteadOfTheInisOne) {
    const std::wstring sub = root() + L"\\shown";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    start_with_line(L"Korvane.exe \"" + sub + L"\"", folder.path());
    EXPECT_EQ(std::wstring(state->folderPath), sub);
    EXPECT_FALSE(IsWindow(frame.pictureWindow));
}

TEST_F(CommandLine, AFileOpensItsFolderWithTheFileCurrentAndShown) {
    // A name outside the code page, in a folder named outside it too.
    const std::wstring sub = root() + L"\\\u00e4\ud55c";
    const std::wstring file = sub + L"\\\ud55c\u00e4.bmp";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    // A second picture in the folder gives the step below somewhere to go.
    ASSERT_TRUE(write_wide(sub + L"\\a.bmp", solid_bmp(20, 20, 0, 255, 0)));
    ASSERT_TRUE(write_wide(file, solid_bmp(30, 20, 0, 0, 255)));
    start_with_line(L"Korvane.exe \"" + file + L"\"", folder.path());
    EXPECT_EQ(std::wstring(state->folderPath), sub);
    EXPECT_EQ(current_path(), file);
    ASSERT_TRUE(IsWindow(frame.pictureWindow));
    EXPECT_EQ(picture_shown(), 30);
    // A step from it goes by the view's order, to the other picture.
    for (WPARAM key : {VK_HOME, VK_END}) {
        if (current_path() != file) break;
        PostMessageA(frame.pictureWindow, WM_KEYDOWN, key, 0);
        pump(main);
    }
    EXPECT_EQ(current_path(), sub + L"\\a.bmp");
}

TEST_F(CommandLine, APathThatNamesNothingLeavesTheInisFolderOrTheDesktop) {
    const std::wstring sub = root() + L"\\remembered";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    // The INI remembers a folder that exists, so a start path that names nothing falls back to it.
    start_with_line(L"Korvane.exe \"" + root() + L"\\gone\\x.jpg\"", folder.file("remembered"));
    EXPECT_EQ(std::wstring(state->folderPath), sub);
    EXPECT_FALSE(IsWindow(frame.pictureWindow));
    close_main();
    // Neither exists: the desktop, once, and no picture window.
    start_with_line(L"Korvane.exe \"" + root() + L"\\gone\"", folder.file("gone too"));
    EXPECT_NE(std::wstring(state->folderPath), root() + L"\\gone too");
    // With both the path and the remembered folder missing, the view still gets a listing, held by
    // an item id list, rather than none.
    EXPECT_NE(state->listing->pidl, nullptr);
    EXPECT_FALSE(IsWindow(frame.pictureWindow));
}

}  // namespace
