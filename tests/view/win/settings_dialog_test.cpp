// The settings sheet (Shift+O) driven from a thread timer: what OK takes
// over and brings up to date, what Cancel discards, the Susie page's
// switch, registry button and messages, and the colour swatches.
#include "gui_fixture.h"

#include <commctrl.h>

#include <functional>
#include <vector>

#include "folder/folder_watcher.h"
#include "modal_steps.h"
#include "pictures/susie_host.h"
#include "settings/settings_dialog.h"
#include "view/command_ids.h"

namespace {

// The registry key read for the plug-in folder. Tests write it through set_susie_path, and
// TearDown removes it.
constexpr char kSusieKey[] = "Software\\Takechin\\Susie\\Plug-in";

class SettingsSheet : public GuiTest {
protected:
    void TearDown() override {
        GuiTest::TearDown();
        // The key is removed after every test, so a value written by one test is never seen by the
        // next.
        RegDeleteKeyA(HKEY_CURRENT_USER, kSusieKey);
    }

    // Opens the sheet with IDM_SETTINGS and runs the stages in turn, one a
    // timer tick; a stage returns false to be asked again on the next one.
    void run_sheet(std::vector<std::function<bool(HWND sheet)>> stages) {
        // The stage index and the found sheet live outside the callback so they last across ticks;
        // the index also goes into the failure message.
        size_t stage = 0;
        HWND sheet = nullptr;
        ModalSteps answer([&] {
            // The sheet is looked up as this thread's dialog-class window. Until it appears, a
            // tick does nothing.
            if (!sheet) sheet = thread_window("#32770");
            if (!sheet) return false;
            // A stage that returns false is asked again on the next tick. The callback reports
            // done once the last stage has returned true.
            if (stage < stages.size() && stages[stage](sheet)) ++stage;
            return stage == stages.size();
        });
        command(IDM_SETTINGS);
        EXPECT_TRUE(answer.done());
        EXPECT_FALSE(answer.timed_out()) << "stuck at stage " << stage;
        // Messages posted while the sheet was closing are handled before the test checks their
        // effects.
        pump(main);
    }

    static HWND page(HWND sheet, int index) {
        // The page is made current first so its window exists and is the one returned.
        PropSheet_SetCurSel(sheet, nullptr, index);
        return PropSheet_GetCurrentPageHwnd(sheet);
    }
    // BM_CLICK is sent, not posted, so the click's handler has finished when this returns.
    static void click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
    // Returns true so a stage can end with the press as its result.
    static bool press(HWND sheet, int button) {
        PropSheet_PressButton(sheet, button);
        return true;
    }
    static void set_susie_path(const char* path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSusieKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The size includes the terminator, as REG_SZ data should.
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), DWORD(strlen(path) + 1));
        RegCloseKey(key);
    }
};

TEST_F(SettingsSheet, ANewColourIsPaintedAtOnceAndSavedAtExit) {
    make_files(3);
    start();
    const COLORREF chosen = RGB(17, 171, 51);
    run_sheet({
        [](HWND sheet) {
            // Posted, not sent, because the button opens the colour dialog modally. A sent click
            // would not return until that dialog closed, so this stage could never finish and let
            // the next one answer it.
            PostMessageA(GetDlgItem(page(sheet, 0), 1004), BM_CLICK, 0, 0);
            return true;
        },
        [](HWND sheet) {
            // The colour dialog is looked for as a dialog owned by the sheet; until it shows, the
            // stage is asked again.
            HWND colours = thread_window("#32770", sheet);
            if (!colours) return false;
            // The colour dialog's red, green and blue boxes.
            SetDlgItemTextA(colours, 706, "17");
            SetDlgItemTextA(colours, 707, "171");
            SetDlgItemTextA(colours, 708, "51");
            PostMessageA(colours, WM_COMMAND, IDOK, 0);
            return true;
        },
        [](HWND sheet) { return !thread_window("#32770", sheet) && press(sheet, PSBTN_OK); },
    });
    EXPECT_EQ(settings.ForcusColor, chosen);
    // The current cell's ground is the focus colour.
    UpdateWindow(view);
    HDC dc = GetDC(view);
    POINT inside = cell_point(1, 2, 2);
    EXPECT_EQ(GetPixel(dc, inside.x, inside.y), chosen);
    ReleaseDC(view, dc);
    // Settings are written out when the main window closes.
    close_main();
    // The ini holds the COLORREF in decimal: 17 + 171×256 + 51×65536 = 3386129.
    EXPECT_NE(read_text_file(ini_path()).find("ForcusColor=3386129\r\n"), std::string::npos);
}

TEST_F(SettingsSheet, CancelDiscardsEveryChangeEvenAFolderFromTheRegistry) {
    set_susie_path("C:\\susie\\plugins");
    start();
    Settings before = settings;
    PluginList* list = plugin_list;
    std::string fetched;
    run_sheet({
        [&](HWND sheet) {
            // The control that starts folder watching in another test. Here it is toggled, and
            // Cancel must discard the change.
            click(page(sheet, 0), 1008);
            HWND susie = page(sheet, 1);
            // The Susie switch is toggled so the folder controls are enabled, and the folder is
            // then read from the registry into the edit box.
            click(susie, 1009);
            click(susie, 1001);
            fetched = window_text(GetDlgItem(susie, 1002));
            return press(sheet, PSBTN_CANCEL);
        },
    });
    // The registry read did happen, yet after Cancel the folder, the switch, the watch setting and
    // the plug-in list are unchanged, and no watcher was started.
    EXPECT_EQ(fetched, "C:\\susie\\plugins");
    EXPECT_STREQ(settings.susie.Dir, before.susie.Dir);
    EXPECT_EQ(settings.susie.Use, before.susie.Use);
    EXPECT_EQ(settings.CheckFolder, before.CheckFolder);
    EXPECT_EQ(plugin_list, list);
    EXPECT_EQ(watch_threads_alive(), 0);
}

// The Susie page says which plug-in host cannot be started, and nothing
// while all start. The main window asks the plug-in list.
TEST_F(SettingsSheet, TheSusiePageSaysWhichPluginHostCannotStart) {
    start();
    EXPECT_NE(settings_hosts_missing, nullptr);
    // Static, so the captureless lambda below can read it and still convert to the function
    // pointer.
    static int missing = 0;
    // The view's own function is saved and put back at the end.
    int (*const asked)() = settings_hosts_missing;
    settings_hosts_missing = [] { return missing; };
    struct Case {
        int missing;
        const char* starts;  // the line's beginning; null: no line
    };
    // The cases treat missing as bit flags: 1 and 2 each name one host, and 3 names both.
    const Case cases[] = {{0, nullptr},
                          {1, "korvane-plugins.exe \x82\xf0"},
                          {2, "korvane-plugins32.exe \x82\xf0"},
                          {3, "korvane-plugins.exe \x82\xc6 korvane-plugins32.exe "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        missing = c.missing;
        // Starts as "-" so that a stage which never ran fails both checks.
        std::string line = "-";
        run_sheet({
            [&](HWND sheet) {
                HWND message = GetDlgItem(page(sheet, 1), settings_hosts_message_id);
                // A missing control counts as an empty line.
                line = message ? window_text(message) : "";
                return press(sheet, PSBTN_CANCEL);
            },
        });
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (c.starts) EXPECT_EQ(line.rfind(c.starts, 0), 0u) << line;
        else EXPECT_EQ(line, "");
    }
    settings_hosts_missing = asked;
}

TEST_F(SettingsSheet, UntickingSusieDisablesTheFolderAtOnceAndOkFreesThePluginList) {
    start("[susie]\r\nUse=1\r\nDir=C:\\nowhere\r\n");
    ASSERT_EQ(settings.susie.Use, 1);
    // OK with only the first page seen: the Susie values stay, the list is
    // made again.
    run_sheet({[](HWND sheet) { return press(sheet, PSBTN_OK); }});
    EXPECT_EQ(settings.susie.Use, 1);
    EXPECT_STREQ(settings.susie.Dir, "C:\\nowhere");
    EXPECT_NE(plugin_list, nullptr);
    bool enabledBefore = false;
    std::vector<bool> enabledAfter;
    run_sheet({
        [&](HWND sheet) {
            HWND susie = page(sheet, 1);
            enabledBefore = IsWindowEnabled(GetDlgItem(susie, 1002));
            // Unticking the switch must disable the folder box and its two buttons at once, before
            // OK is pressed.
            click(susie, 1009);
            for (int id : {1002, 1001, 1010}) enabledAfter.push_back(IsWindowEnabled(GetDlgItem(susie, id)));
            return press(sheet, PSBTN_OK);
        },
    });
    EXPECT_TRUE(enabledBefore);
    EXPECT_EQ(enabledAfter, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(settings.susie.Use, 0);
    EXPECT_STREQ(settings.susie.Dir, "C:\\nowhere");
    // On OK, turning Susie off frees the plug-in list, while the folder text is kept.
    EXPECT_EQ(plugin_list, nullptr);
}

TEST_F(SettingsSheet, AFailingRegistryReadShowsTheErrorMessage) {
    // The key is deleted so the registry read fails.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSusieKey);
    start();
    std::string caption;
    std::vector<std::string> texts;
    std::string dirAfter = "unset";
    run_sheet({
        [](HWND sheet) {
            HWND susie = page(sheet, 1);
            click(susie, 1009);
            // Posted so the error box it opens can be answered on a later tick.
            PostMessageA(GetDlgItem(susie, 1001), BM_CLICK, 0, 0);
            return true;
        },
        [&](HWND sheet) {
            HWND box = thread_window("#32770", sheet);
            if (!box) return false;
            caption = window_text(box);
            // Every static child of the box is gathered, since the message is in one of them;
            // child_of_class returns null after the last.
            for (int i = 0; HWND text = child_of_class(box, "Static", i); ++i) texts.push_back(window_text(text));
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&](HWND sheet) {
            if (thread_window("#32770", sheet)) return false;
            // After the failed read the folder box stays empty.
            dirAfter = window_text(GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), 1002));
            return press(sheet, PSBTN_CANCEL);
        },
    });
    EXPECT_EQ(caption, ansi("エラー"));
    EXPECT_NE(std::find(texts.begin(), texts.end(), ansi("SUSIEプラグインのディレクトリを取得できませんでした。")),
              texts.end());
    EXPECT_EQ(dirAfter, "");
}

TEST_F(SettingsSheet, WatchingTheFolderStartsAndStopsAtOnce) {
    make_files(2);
    start();
    ASSERT_EQ(watch_threads_alive(), 0);
    auto toggle_watch = [](HWND sheet) {
        click(page(sheet, 0), 1008);
        return press(sheet, PSBTN_OK);
    };
    // Waits up to waitMs in 50 ms steps. It stops early only for the first file, once three items
    // are listed, which is two files plus new1; the second file gets the full wait, to show that
    // no update arrives once watching is off.
    auto count_after_new_file = [&](const char* name, int waitMs) {
        make_file(name, 10);
        for (int waited = 0; waited < waitMs; waited += 50) {
            pump(main);
            if (ptrlist_count(state->listing->items) == 3 && std::string(name) == "new1.dat") break;
            Sleep(50);
        }
        pump(main);
        return ptrlist_count(state->listing->items);
    };
    run_sheet({toggle_watch});
    EXPECT_EQ(settings.CheckFolder, 1);
    EXPECT_EQ(watch_threads_alive(), 1);
    EXPECT_EQ(count_after_new_file("new1.dat", 3000), 3);
    run_sheet({toggle_watch});
    EXPECT_EQ(settings.CheckFolder, 0);
    // Still 3, because new2 was never listed.
    EXPECT_EQ(count_after_new_file("new2.dat", 1500), 3);
    // The watch thread may take a moment to end, so it is polled for up to two seconds.
    for (int waited = 0; watch_threads_alive() && waited < 2000; waited += 50) {
        pump(main);
        Sleep(50);
    }
    EXPECT_EQ(watch_threads_alive(), 0);
}

TEST_F(SettingsSheet, BrowseButtonPutsTheChosenFolderIntoTheEditBox) {
    std::string plugins = make_folder("plugins");
    // The folder browser needs OLE initialised on this thread. It is uninitialised at the end.
    OleInitialize(nullptr);
    start();
    std::string edit;
    run_sheet({
        [](HWND sheet) {
            HWND susie = page(sheet, 1);
            click(susie, 1009);
            PostMessageA(GetDlgItem(susie, 1010), BM_CLICK, 0, 0);
            return true;
        },
        [&](HWND sheet) {
            HWND browse = thread_window("#32770", sheet);
            if (!browse) return false;
            // With TRUE, the message takes a path string rather than an ID list.
            SendMessageA(browse, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(plugins.c_str()));
            PostMessageA(browse, WM_COMMAND, IDOK, 0);
            return true;
        },
        [&](HWND sheet) {
            if (thread_window("#32770", sheet)) return false;
            edit = window_text(GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), 1002));
            return press(sheet, PSBTN_OK);
        },
    });
    // Compared without regard to case, since the chosen path may come back in a different case.
    EXPECT_STRCASEEQ(edit.c_str(), plugins.c_str());
    EXPECT_STRCASEEQ(settings.susie.Dir, plugins.c_str());
    EXPECT_EQ(settings.susie.Use, 1);
    close_main();
    OleUninitialize();
}

// The registry value comes from outside: whatever its type and length, the
// buffer is never overrun and always terminated.
TEST(SusieRegistry, ReadsThePathIntoTheBufferOrRefusesIt) {
    struct Case {
        DWORD type;
        std::string data;  // stored without a terminator
        DWORD size;
        int ok;
        std::string read;
    };
    // The capacity is 259, so 258 characters plus a terminator fit and 259 do not. "C:\spi" needs
    // 7 bytes, more than 4. Binary data is read like text.
    const Case cases[] = {
        {REG_SZ, "C:\\spi", 259, 1, "C:\\spi"},
        {REG_BINARY, "abc", 259, 1, "abc"},
        {REG_SZ, std::string(258, 'p'), 259, 1, std::string(258, 'p')},
        {REG_SZ, std::string(259, 'p'), 259, 0, ""},
        {REG_SZ, std::string(600, 'p'), 259, 0, ""},
        {REG_SZ, "C:\\spi", 4, 0, ""},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSusieKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Path", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size()));
        RegCloseKey(key);
        // Eight guard bytes of '#' past the capacity reveal any write beyond it. The buffer starts
        // empty, so a refusal that writes nothing reads as "".
        std::vector<char> buffer(c.size + 8, '#');
        buffer[0] = '\0';
        EXPECT_EQ(susie_folder_from_registry(buffer.data(), c.size), c.ok) << c.data.size();
        EXPECT_EQ(std::string(buffer.data()), c.read) << c.data.size();
        for (size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << c.data.size() << " at " << i;
    }
    // With the key gone the call fails and leaves the buffer's earlier text in place.
    RegDeleteKeyA(HKEY_CURRENT_USER, kSusieKey);
    char buffer[MAX_PATH] = "kept";
    EXPECT_EQ(susie_folder_from_registry(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "kept");
}

TEST(ColorButton, IsASwatchInsetByOneAndTwoPixelsWithAFrameWhenPressed) {
    Settings working{};
    working.PictColor = RGB(200, 10, 30);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (UINT pressed : {0u, UINT(ODS_SELECTED)}) {
        RECT all{0, 0, 20, 20};
        // Refilled with white on each pass so the pressed drawing is not seen over the unpressed
        // one.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_BUTTON;
        draw.CtlID = 1003;
        draw.itemState = pressed;
        draw.hDC = dc;
        // The item rectangle runs from (2,2) to (14,12), exclusive at right and bottom.
        draw.rcItem = RECT{2, 2, 14, 12};
        draw_color_button(&draw, working);
        // Unpressed: (3, 3) to (11, 9) inclusive. Pressed: the frame takes
        // (2, 3)-(11, 11) and the swatch shrinks inside it to (4, 5)-(7, 7).
        RECT swatch = pressed ? RECT{4, 5, 8, 8} : RECT{3, 3, 12, 10};
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                bool in = x >= swatch.left && x < swatch.right && y >= swatch.top && y < swatch.bottom;
                if (in) {
                    EXPECT_EQ(GetPixel(dc, x, y), RGB(200, 10, 30)) << pressed << " " << x << "," << y;
                } else if (!pressed) {
                    EXPECT_EQ(GetPixel(dc, x, y), RGB(255, 255, 255)) << x << "," << y;
                }
            }
    }
    // The original bitmap is selected back before the one made here is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

}  // namespace
