// The help page F1 opens, as the build placed it beside Korvane.exe: its key
// table follows the accelerator resource, its Korvane.ini table the keys and
// defaults the program writes, and F1 hands it to the shell from the
// program's folder.
#include "../../view/win/gui_fixture.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_actions.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// KORVANE_HELP_PAGE is the page's path as the build defines it.
std::string read_page() { return read_text_file(KORVANE_HELP_PAGE); }

// An element's content as a browser shows it: tags dropped, the entities the
// page uses decoded, blanks at both ends trimmed.
std::string shown_text(std::string_view html) {
    // Only these five entities are decoded; any other '&' is kept as it is.
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"#39", '\''}};
    std::string text;
    for (std::size_t i = 0; i < html.size();) {
        // A tag is skipped through its closing '>'. A tag left open drops the rest of the text.
        if (html[i] == '<') {
            std::size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        if (html[i] == '&') {
            std::size_t end = html.find(';', i);
            auto known = std::find_if(std::begin(entities), std::end(entities), [&](const auto& entity) {
                // Compares the name between '&' and the next ';', so "A&amp;B" becomes "A&B".
                // Without a ';' nothing matches.
                return end != std::string_view::npos && html.substr(i + 1, end - i - 1) == entity.first;
            });
            if (known != std::end(entities)) {
                text += known->second;
                i = end + 1;
                continue;
            }
        }
        text += html[i++];
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    std::size_t last = text.find_last_not_of(" \t\r\n");
    // Text made only of blanks gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The data cells of every row of the page's table with this id; heading rows
// have none and are left out.
Rows table_rows(const std::string& page, const std::string& id) {
    Rows rows;
    // The id is matched only directly after "<table", so any other attributes must follow it.
    std::size_t start = page.find("<table id=\"" + id + "\"");
    if (start == std::string::npos) return rows;
    std::string_view table(page.data() + start, page.find("</table>", start) - start);
    // Each "<tr" starts a row ending at "</tr>". Only "<td" cells are gathered, so a row of "<th"
    // headings yields no cells and is dropped.
    for (std::size_t at = table.find("<tr"); at != std::string_view::npos; at = table.find("<tr", at + 1)) {
        std::string_view row = table.substr(at, table.find("</tr>", at) - at);
        std::vector<std::string> cells;
        for (std::size_t cell = row.find("<td"); cell != std::string_view::npos; cell = row.find("<td", cell + 1)) {
            // A cell's text starts after the '>' of its opening tag and runs to "</td>".
            std::size_t open = row.find('>', cell) + 1;
            cells.push_back(shown_text(row.substr(open, row.find("</td>", open) - open)));
        }
        if (!cells.empty()) rows.push_back(cells);
    }
    return rows;
}

std::string utf8_of(const wchar_t* text, int length) {
    // The first call sizes the output and the second converts. The explicit length keeps any
    // terminator out of the result.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

std::string utf8_of_ansi(const std::string& text) {
    // An ANSI string never has more characters than bytes, so the byte count is room enough. The
    // UTF-8 result can then be compared with the page's text.
    std::wstring wide(text.size(), L'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
    return utf8_of(wide.data(), length);
}

// The command's name on its button or menu item, without the menu's "(&N)";
// empty for a command that has none. From IDS_PICTURE_FAILED on, the string
// table holds the program's messages, whatever command shares the id.
std::string command_text(UINT command) {
    // Ids at or above IDS_PICTURE_FAILED are messages, not command names.
    if (command >= IDS_PICTURE_FAILED) return "";
    wchar_t text[512] = {};
    int length = LoadStringW(GetModuleHandleA(nullptr), command, text, 512);
    std::string name = utf8_of(text, length > 0 ? length : 0);
    std::size_t mnemonic = name.find("(&");
    // Erases from "(&" through the next ')', so a name followed by its mnemonic keeps only the
    // name.
    if (mnemonic != std::string::npos) name.erase(mnemonic, name.find(')', mnemonic) + 1 - mnemonic);
    return name;
}

// A key as the page writes it: Ctrl+, Shift+, Alt+ in this order, then the
// key. Empty for a key this table has no name for yet.
std::string key_name(const ACCEL& entry) {
    static constexpr std::pair<WORD, const char*> names[] = {
        {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},       {VK_RETURN, "Enter"},   {VK_ESCAPE, "Esc"},
        {VK_SPACE, "Space"},    {VK_PRIOR, "PageUp"},  {VK_NEXT, "PageDown"},  {VK_END, "End"},
        {VK_HOME, "Home"},      {VK_LEFT, "←"},        {VK_UP, "↑"},           {VK_RIGHT, "→"},
        {VK_DOWN, "↓"},         {VK_INSERT, "Insert"}, {VK_DELETE, "Delete"},
    };
    std::string key;
    // Without FVIRTKEY the key is a character code. Letter and digit virtual codes equal their
    // ASCII characters, so both are written as the character.
    if (!(entry.fVirt & FVIRTKEY) || (entry.key >= 'A' && entry.key <= 'Z') || (entry.key >= '0' && entry.key <= '9'))
        key = std::string(1, char(entry.key));  // a typed character, or a letter or digit key
    else if (entry.key >= VK_F1 && entry.key <= VK_F24)
        key = "F" + std::to_string(entry.key - VK_F1 + 1);
    for (const auto& [code, name] : names)
        if (key.empty() && (entry.fVirt & FVIRTKEY) && entry.key == code) key = name;
    if (key.empty()) return key;
    std::string modifiers;
    if (entry.fVirt & FCONTROL) modifiers += "Ctrl+";
    if (entry.fVirt & FSHIFT) modifiers += "Shift+";
    if (entry.fVirt & FALT) modifiers += "Alt+";
    return modifiers + key;
}

std::vector<ACCEL> accelerator_entries() {
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    if (!table) return {};
    // The first copy, with no buffer, returns the entry count that sizes the vector.
    std::vector<ACCEL> entries(CopyAcceleratorTableA(table, nullptr, 0));
    CopyAcceleratorTableA(table, entries.data(), int(entries.size()));
    DestroyAcceleratorTable(table);
    return entries;
}

TEST(HelpPage, LiesBesideTheProgram) {
    EXPECT_NE(GetFileAttributesA(KORVANE_HELP_PAGE), INVALID_FILE_ATTRIBUTES) << KORVANE_HELP_PAGE;
    // The page must declare UTF-8 because its text is compared with UTF-8 converted from the
    // program's strings.
    EXPECT_NE(read_page().find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST(HelpPage, KeyTableHasEveryKeyOfTheProgramWithItsCommand) {
    // Checks both ways: every accelerator has exactly one row naming its command, and every row
    // names an accelerator key.
    const Rows rows = table_rows(read_page(), "keys");
    ASSERT_FALSE(rows.empty()) << "no table id=\"keys\" in " << KORVANE_HELP_PAGE;
    const std::vector<ACCEL> entries = accelerator_entries();
    ASSERT_FALSE(entries.empty());
    std::vector<std::string> keys;
    for (const ACCEL& entry : entries) {
        const std::string key = key_name(entry);
        ASSERT_FALSE(key.empty()) << "key code " << entry.key << " needs a name in this test and on the page";
        keys.push_back(key);
        // row[0] always exists because table_rows keeps only rows that have cells.
        auto named = [&](const std::vector<std::string>& row) { return row[0] == key; };
        auto row = std::find_if(rows.begin(), rows.end(), named);
        if (row == rows.end()) {
            ADD_FAILURE() << "the page's key table lacks " << key << " (command " << entry.cmd << ")";
            continue;
        }
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), named), 1) << key;
        ASSERT_GE(row->size(), 2u) << key;
        EXPECT_FALSE((*row)[1].empty()) << key;
        // A command with a button or menu text is called by it, so the key
        // and the button can be told to be the same command.
        const std::string text = command_text(entry.cmd);
        if (!text.empty()) {
            // Only the command's text, without its mnemonic, needs to appear somewhere in the
            // description cell.
            EXPECT_NE((*row)[1].find(text), std::string::npos) << key << " should say " << text;
        }
    }
    for (const auto& row : rows)
        EXPECT_NE(std::find(keys.begin(), keys.end(), row[0]), keys.end())
            << "the page lists " << row[0] << ", which is no key of the program";
}

struct IniValue {
    std::string section, key, value;
};

std::vector<IniValue> read_ini(const std::string& path) {
    std::vector<IniValue> values;
    std::string text = read_text_file(path), section;
    // Lines are split at '\n' with a trailing '\r' dropped. A "[name]" line sets the section for
    // the key=value lines after it, which split at the first '='. Lines before any section get an
    // empty section.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (std::size_t equals = line.find('='); equals != std::string::npos) {
            // Values are converted from the ANSI code page so they match the page's UTF-8.
            values.push_back({section, line.substr(0, equals), utf8_of_ansi(line.substr(equals + 1))});
        }
    }
    return values;
}

TEST(HelpPage, IniTableHasEveryKeyTheProgramWritesWithItsDefault) {
    // What a first exit writes: every key, each with its default.
    const Settings kept = settings;
    char folder[MAX_PATH] = "";
    int special = 0;
    WINDOWPLACEMENT placement{};
    settings_load_from(nullptr, folder, &special, &placement);
    TempDir dir;
    const std::string ini = dir.file("Korvane.ini");
    settings_save_to(ini.c_str(), nullptr, folder, special, &placement);
    settings = kept;
    const std::vector<IniValue> written = read_ini(ini);
    // More than 20 values guards against a save that wrote little or nothing.
    ASSERT_GT(written.size(), 20u);

    const Rows rows = table_rows(read_page(), "ini");
    ASSERT_FALSE(rows.empty()) << "no table id=\"ini\" in " << KORVANE_HELP_PAGE;
    for (const IniValue& value : written) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<std::string>& row) {
            return row.size() >= 3 && row[0] == value.section && row[1] == value.key;
        });
        if (row == rows.end()) {
            ADD_FAILURE() << "the page's INI table lacks [" << value.section << "] " << value.key;
            continue;
        }
        // The page's placeholder cell stands for an empty value.
        const std::string shown = (*row)[2] == "（空）" ? "" : (*row)[2];
        EXPECT_EQ(shown, value.value) << "[" << value.section << "] " << value.key;
    }
    for (const auto& row : rows) {
        // The reverse check: every row on the page must be a key the program writes.
        bool known = std::any_of(written.begin(), written.end(), [&](const IniValue& value) {
            return row.size() >= 2 && row[0] == value.section && row[1] == value.key;
        });
        EXPECT_TRUE(known) << "the page lists [" << row[0] << "] " << (row.size() > 1 ? row[1] : "")
                           << ", which the program does not write";
    }
}

// Counts and records the hook's calls. "(null)" tells a null argument apart from an empty one.
struct ShellCall {
    int count;
    std::string file, directory;
};
ShellCall shellCall;

void record_shell_call(const char* file, const char* directory) {
    ++shellCall.count;
    shellCall.file = file ? file : "(null)";
    shellCall.directory = directory ? directory : "(null)";
}

using HelpCommand = GuiTest;

TEST_F(HelpCommand, F1HandsThePageBesideTheProgramToTheShell) {
    make_files(2);
    start();
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    ASSERT_NE(accelerators, nullptr);
    shellCall = {};
    // The hook takes the shell's place, so the test records the file and folder instead of opening
    // the page.
    shell_run_beside_exe_hook = record_shell_call;
    BYTE keys[256] = {};
    // A cleared keyboard state means no modifier is seen as held, so plain F1 matches its
    // accelerator.
    SetKeyboardState(keys);
    PostMessageA(view, WM_KEYDOWN, VK_F1, 0);
    // Pumped with the accelerator table so that the key press becomes its command.
    pump(main, accelerators);
    shell_run_beside_exe_hook = nullptr;
    DestroyAcceleratorTable(accelerators);

    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder = program;
    // The program's folder is its path up to the last backslash.
    folder.erase(folder.rfind('\\'));
    EXPECT_EQ(shellCall.count, 1);
    EXPECT_EQ(shellCall.file, folder + "\\Korvane.html");
    EXPECT_EQ(shellCall.directory, folder);
}

}  // namespace
