// What the file commands say when they cannot do what was asked: a typed
// name that is no name is refused and stays in its dialog to be mended; a
// rename, a new folder, a delete, a paste that fails says what and why,
// once, and a failed paste keeps the clipboard's files. Nothing moves
// anywhere it was not asked to.
#include "gui_fixture.h"
#include "modal_steps.h"

#include <algorithm>

#include "shell/file_operations.h"
#include "shell/message_box.h"
#include "shell/name_dialogs.h"
#include "shell/shell_resources.h"
#include "support/modal_answer.h"
#include "transfer/clipboard.h"
#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_resources.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring box_text(HWND box) {
    WCHAR text[2048] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    return text;
}

// What became of a name typed into a name dialog and OK pressed.
struct NameAttempt {
    std::wstring said;  // the message that came, if any
    bool stayed = false;
    std::wstring kept;  // the dialog's text after the message
};

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

class FileFailures : public GuiTest {
protected:
    // Opens a name dialog with open, types typed into edit_id, presses OK,
    // answers a message that comes with OK, then cancels the dialog if it
    // is still there.
    NameAttempt attempt(const std::function<void()>& open, int edit_id, const std::wstring& typed) {
        NameAttempt result;
        HWND dialog = nullptr;
        int stage = 0;
        ModalSteps steps([&] {
            if (stage == 0) {
                dialog = thread_window("#32770");
                if (!dialog) return false;
                SetDlgItemTextW(dialog, edit_id, typed.c_str());
                PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                stage = 1;
                return false;
            }
            if (!IsWindow(dialog)) return true;  // accepted
            if (HWND box = thread_window("#32770", dialog)) {
                result.said = box_text(box);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                stage = 2;
                return false;
            }
            if (stage < 2) return false;
            result.stayed = IsWindowVisible(dialog);
            WCHAR text[MAX_PATH] = L"";
            GetDlgItemTextW(dialog, edit_id, text, MAX_PATH);
            result.kept = text;
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        });
        open();
        EXPECT_FALSE(steps.timed_out());
        return result;
    }
    NameAttempt rename_to(const std::wstring& typed) {
        return attempt([&] { command(IDM_RENAME); }, 1002, typed);
    }
    FolderItem* find(const std::string& name) {
        for (FolderItem* it : items())
            if (name == it->name) return it;
        return nullptr;
    }
    void make_current(const std::string& name) {
        FolderItem* it = find(name);
        ASSERT_NE(it, nullptr) << name;
        SetCurrentItem(view, it);
    }
    // Answers every question with OK and returns the text of the last
    // message (an error after the questions, if one came).
    std::wstring delete_saying(int id) {
        std::wstring last;
        ModalSteps steps([&] {
            if (HWND box = thread_window("#32770")) {
                last = box_text(box);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            return false;
        });
        command(id);
        return last;
    }
};

}  // namespace

TEST_F(FileFailures, TypedNamesThatAreNoNamesAreRefusedAndStayToBeMended) {
    // Shown one level down, so that ..\ stays within the test's folder.
    const std::string shown = make_folder("shown");
    for (const char* name : {"sub", "d1"}) ASSERT_TRUE(CreateDirectoryA((shown + "\\" + name).c_str(), nullptr));
    ASSERT_TRUE(write_file_bytes(shown + "\\c.bmp", Bytes(10, 1)));
    start("", shown);
    struct Case {
        const wchar_t* typed;
        UINT why;
    } cases[] = {
        {L"sub\\c.bmp", IDS_NAME_BAD_CHARACTER}, {L"sub/c.bmp", IDS_NAME_BAD_CHARACTER},
        {L"..\\c.bmp", IDS_NAME_BAD_CHARACTER},  {L"c:d.bmp", IDS_NAME_BAD_CHARACTER},
        {L"a*b", IDS_NAME_BAD_CHARACTER},        {L"a\"b", IDS_NAME_BAD_CHARACTER},
        {L"CON", IDS_NAME_RESERVED},             {L"nul.txt", IDS_NAME_RESERVED},
        {L"Com1.bmp", IDS_NAME_RESERVED},        {L"c.bmp.", IDS_NAME_TRAILING_DOT_OR_SPACE},
        {L"c.bmp ", IDS_NAME_TRAILING_DOT_OR_SPACE}, {L"..", IDS_NAME_TRAILING_DOT_OR_SPACE},
        {L"", IDS_NAME_EMPTY},
    };
    const std::vector<std::string> before = names_in(shown);
    for (const auto& [item, opens] : {std::pair<const char*, int>{"c.bmp", IDM_RENAME}, {"d1", IDM_RENAME}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(code_page_text(c.typed) + " for " + item);
            make_current(item);
            const NameAttempt result = attempt([&, id = opens] { command(id); }, 1002, c.typed);
            EXPECT_EQ(result.said, text_with_name(c.why, c.typed));
            EXPECT_TRUE(result.stayed);
            EXPECT_EQ(result.kept, c.typed);
            EXPECT_EQ(names_in(shown), before);
            EXPECT_EQ(names_in(shown + "\\sub"), std::vector<std::string>{});
            EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"shown"});
        }
    }
    // The same rules for a new folder.
    const NameAttempt result =
        attempt([&] { new_folder_dialog(main, wide_text(shown).c_str(), 10, 10); }, 1008, L"..\\d1moved");
    EXPECT_EQ(result.said, text_with_name(IDS_NAME_BAD_CHARACTER));
    EXPECT_TRUE(result.stayed);
    EXPECT_EQ(names_in(shown), before);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"shown"});
}

TEST_F(FileFailures, ARenameOrNewFolderTheSystemRefusesSaysWhyAndTheDialogStays) {
    make_file("a.dat", 10);
    make_file("b.dat", 10);
    start();
    make_current("a.dat");
    NameAttempt result = rename_to(L"b.dat");
    const std::wstring failed = text_with_name(IDS_RENAME_FAILED, L"a.dat");
    EXPECT_EQ(result.said.substr(0, failed.size()), failed);
    EXPECT_GT(result.said.size(), failed.size()) << "the system's reason follows";
    EXPECT_TRUE(result.stayed);
    EXPECT_EQ(result.kept, L"b.dat");
    EXPECT_TRUE(exists(folder.file("a.dat")));

    make_folder("taken");
    result = attempt([&] { new_folder_dialog(main, wide_text(folder.path()).c_str(), 10, 10); }, 1008, L"taken");
    const std::wstring not_made = text_with_name(IDS_NEW_FOLDER_FAILED, L"taken");
    EXPECT_EQ(result.said.substr(0, not_made.size()), not_made);
    EXPECT_TRUE(result.stayed);
    // A good name in the dialog that stayed is carried out.
    result = attempt([&] { command(IDM_RENAME); }, 1002, L"c.dat");
    EXPECT_EQ(result.said, L"");
    EXPECT_FALSE(result.stayed);
    EXPECT_TRUE(exists(folder.file("c.dat")));
}

TEST_F(FileFailures, ADeleteThatFailsSaysWhatAndWhy) {
    make_file("open.dat", 10);
    make_file("locked.dat", 10);
    const std::string sub = make_folder("sub");
    ASSERT_TRUE(write_file_bytes(sub + "\\a.dat", Bytes(3, 1)));
    ASSERT_TRUE(write_file_bytes(sub + "\\z.dat", Bytes(3, 1)));
    ASSERT_TRUE(SetFileAttributesA(folder.file("locked.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    start();
    // Open in another program that shares no delete.
    HANDLE open = CreateFileA(folder.file("open.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    HANDLE inner = CreateFileA((sub + "\\z.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    ASSERT_NE(inner, INVALID_HANDLE_VALUE);
    // For good: the recycle bin's own refusal is the shell's question.
    for (const char* name : {"open.dat", "locked.dat", "sub"}) {
        SCOPED_TRACE(name);
        make_current(name);
        const std::wstring said = delete_saying(IDM_DELETE_NOW);
        const std::wstring failed = text_with_name(IDS_DELETE_FAILED, wide_text(name).c_str());
        EXPECT_EQ(said.substr(0, failed.size()), failed);
        EXPECT_GT(said.size(), failed.size()) << "the system's reason follows";
        EXPECT_TRUE(exists(folder.file(name)));
    }
    CloseHandle(open);
    CloseHandle(inner);
    SetFileAttributesA(folder.file("locked.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileFailures, APasteThatFailsSaysSoAndKeepsTheClipboardsFiles) {
    TempDir source;
    ASSERT_TRUE(write_file_bytes(source.file("gone.dat"), Bytes(3, 1)));
    start();
    const std::wstring list = wide_text(source.file("gone.dat")) + L'\0' + L'\0';
    ASSERT_TRUE(ClipboardPutFiles(list.c_str(), DROPEFFECT_MOVE));
    // The shown folder is gone from disk when the paste comes.
    const std::string shown = folder.path();
    ASSERT_TRUE(RemoveDirectoryA(shown.c_str()));
    std::wstring said;
    {
        ModalAnswer answer([&](HWND box) {
            said = box_text(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        command(IDM_PASTE);
    }
    EXPECT_EQ(said.substr(0, text_with_name(IDS_MOVE_FAILED).size()), text_with_name(IDS_MOVE_FAILED));
    EXPECT_FALSE(exists(shown)) << "nothing was made where the folder was";
    EXPECT_TRUE(exists(source.file("gone.dat")));
    HGLOBAL kept = ClipboardGetFiles();
    ASSERT_NE(kept, nullptr) << "the clipboard keeps its files";
    GlobalFree(kept);
    CreateDirectoryA(shown.c_str(), nullptr);  // for the fixture to remove
}

// A recycle bin that takes nothing. Wine's bin is the XDG trash, found once,
// at its first use in a process; this test points it at a file before that,
// so it runs only in a process of its own (the view_without_recycle_bin
// test), never among the others.
TEST_F(FileFailures, DISABLED_WithoutARecycleBinDeleteAsksAgainAndDestroysOnlyOnASecondOk) {
    const std::string unix_home = "/tmp/korvane-no-bin-" + std::to_string(GetCurrentProcessId());
    std::string home = "Z:" + unix_home;
    std::replace(home.begin(), home.end(), '/', '\\');
    CreateDirectoryA(home.c_str(), nullptr);  // perhaps left by an earlier run
    ASSERT_TRUE(write_file_bytes(home + "\\Trash", Bytes(1, 0)));  // no folder to hold a bin
    SetEnvironmentVariableA("XDG_DATA_HOME", unix_home.c_str());
    make_file("gone.dat", 10);
    start();
    if (recycle_bin_takes(wide_text(folder.file("gone.dat")).c_str())) {
        DeleteFileA((home + "\\Trash").c_str());
        RemoveDirectoryA(home.c_str());
        GTEST_SKIP() << "this process's recycle bin takes the file";
    }
    make_current("gone.dat");
    std::vector<std::wstring> asked;
    for (int answer : {IDCANCEL, IDOK}) {
        asked.clear();
        ModalSteps steps([&] {
            HWND box = thread_window("#32770");
            if (!box) return false;
            asked.push_back(box_text(box));
            PostMessageA(box, WM_COMMAND, asked.size() == 1 ? IDOK : answer, 0);
            return asked.size() == 2;
        });
        command(IDM_DELETE);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0], text_with_name(IDS_CONFIRM_RECYCLE, L"gone.dat"));
        EXPECT_EQ(asked[1], text_with_name(IDS_CONFIRM_DESTROY, L"gone.dat"));
        EXPECT_EQ(exists(folder.file("gone.dat")), answer == IDCANCEL);
    }
    DeleteFileA((home + "\\Trash").c_str());
    RemoveDirectoryA(home.c_str());
}
