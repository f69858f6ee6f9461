#include "settings/settings.h"

#include <climits>
#include <cstring>

#include "settings/font_text.h"
#include "settings/ini_file.h"
#include "shell/module_dir.h"

Settings settings{};
WINDOWPLACEMENT window_placement{};

namespace {

// Where the values of the keys live while Korvane runs.
struct SettingsTargets {
    Settings* settings;
    WINDOWPLACEMENT* placement;
    char* folder_path;
    int* special_folder;
};

enum class KeyKind { Number, Text, Font };

enum class SaveRule {
    Always,
    // With WindowRestore 0 the stored value is read back and written unchanged.
    KeepUnlessRestoring,
    // Only with SaveFolderPos non-zero; otherwise the stored value stays.
    OnlyWithFolderPos,
};

struct SettingKey {
    const char* section;
    const char* key;
    KeyKind kind;
    SaveRule rule;
    int default_number;
    int lowest_number;  // smaller numbers are taken as this one
    const char* default_text;
    DWORD text_size;   // buffer size the text is read with, terminator included
    DWORD field_size;  // size of the field it is kept in
    int (*get)(const SettingsTargets&);
    void (*set)(const SettingsTargets&, int);
    char* (*text)(const SettingsTargets&);
};

#define KORVANE_NUMBER(section, key, rule, fallback, lvalue) KORVANE_NUMBER_FROM(section, key, rule, fallback, INT_MIN, lvalue)
#define KORVANE_NUMBER_FROM(section, key, rule, fallback, lowest, lvalue)                             \
    SettingKey {                                                                                       \
        section, key, KeyKind::Number, SaveRule::rule, fallback, lowest, nullptr, 0, 0,                \
            [](const SettingsTargets& t) { return int(lvalue); },                                      \
            [](const SettingsTargets& t, int value) { lvalue = static_cast<decltype(lvalue)>(value); }, \
            nullptr                                                                                    \
    }
#define KORVANE_TEXT(section, key, rule, fallback, size, field_size, buffer)                       \
    SettingKey {                                                                                    \
        section, key, KeyKind::Text, SaveRule::rule, 0, INT_MIN, fallback, size, field_size, nullptr, nullptr, \
            [](const SettingsTargets& t) -> char* { return buffer; }                                \
    }

// Every key of the file, in the order a first save writes them.
const SettingKey kSettingKeys[] = {
    KORVANE_NUMBER("color", "FileNameColor", Always, 0, t.settings->FileNameColor),
    KORVANE_NUMBER("color", "SizeColor", Always, 8965375, t.settings->SizeColor),
    KORVANE_NUMBER("color", "PictColor", Always, 16746598, t.settings->PictColor),
    KORVANE_NUMBER("color", "ForcusColor", Always, 15636821, t.settings->ForcusColor),
    KORVANE_NUMBER("size", "IconSizeX", Always, 32, t.settings->IconSizeX),
    KORVANE_NUMBER("size", "IconSizeY", Always, 32, t.settings->IconSizeY),
    KORVANE_NUMBER("size", "IconSpace", Always, 10, t.settings->IconSpace),
    KORVANE_NUMBER("susie", "Use", Always, 0, t.settings->susie.Use),
    KORVANE_TEXT("susie", "Dir", Always, "", sizeof(SusieSettings::Dir), sizeof(SusieSettings::Dir),
                 t.settings->susie.Dir),
    KORVANE_NUMBER("picture", "Orientation", Always, 1, t.settings->picture.Orientation),
    KORVANE_NUMBER("thumbnail", "Threads", Always, 0, t.settings->thumbnail.Threads),
    KORVANE_NUMBER("cache", "Use", Always, 1, t.settings->cache.Use),
    // Less than a megabyte is the smallest cache, one megabyte.
    KORVANE_NUMBER_FROM("cache", "MaxMB", Always, 256, 1, t.settings->cache.MaxMB),
    KORVANE_NUMBER("window", "WindowRestore", Always, 1, t.settings->WindowRestore),
    KORVANE_NUMBER("window", "WindowState", KeepUnlessRestoring, 1, t.placement->showCmd),
    KORVANE_NUMBER("window", "WindowFlags", KeepUnlessRestoring, 1, t.placement->flags),
    KORVANE_NUMBER("window", "WindowPosX", KeepUnlessRestoring, 0, t.placement->rcNormalPosition.left),
    KORVANE_NUMBER("window", "WindowPosY", KeepUnlessRestoring, 0, t.placement->rcNormalPosition.top),
    KORVANE_NUMBER("window", "WindowWidth", KeepUnlessRestoring, CW_USEDEFAULT, t.placement->rcNormalPosition.right),
    KORVANE_NUMBER("window", "WindowHeight", KeepUnlessRestoring, CW_USEDEFAULT,
                   t.placement->rcNormalPosition.bottom),
    SettingKey{"font", "TextLogFont", KeyKind::Font, SaveRule::Always, 0, INT_MIN, nullptr, 0, 0, nullptr, nullptr,
               nullptr},
    KORVANE_NUMBER("window", "SaveFolderPos", Always, 1, t.settings->SaveFolderPos),
    KORVANE_TEXT("window", "Folder", OnlyWithFolderPos, "", MAX_PATH - 1, MAX_PATH, t.folder_path),
    KORVANE_NUMBER("window", "FolderSpecial", OnlyWithFolderPos, 0, *t.special_folder),
    KORVANE_TEXT("window", "ToolBar", Always, "-1,0,8,0,2,3,0,1,0,4,5,0,9,10,0,6,0,7",
                 sizeof(Settings::ToolBar), sizeof(Settings::ToolBar), t.settings->ToolBar),
    KORVANE_NUMBER("window", "CheckFolder", Always, 1, t.settings->CheckFolder),
};

#undef KORVANE_NUMBER
#undef KORVANE_NUMBER_FROM
#undef KORVANE_TEXT

// A null file reads as a missing one: every key gives its default. The
// number is the one used, and so the one a save writes back.
int read_number(const SettingKey& key, const char* file) {
    if (!file) return key.default_number;
    const int number = ini_read_int(key.section, key.key, key.default_number, file);
    return number < key.lowest_number ? key.lowest_number : number;
}

void read_text(const SettingKey& key, char* out, const char* file) {
    if (!file) {
        lstrcpynA(out, key.default_text, int(key.text_size));
        return;
    }
    GetPrivateProfileStringA(key.section, key.key, key.default_text, out, key.text_size, file);
}

void load_key(const SettingKey& key, const SettingsTargets& targets, const char* file) {
    switch (key.kind) {
    case KeyKind::Number:
        key.set(targets, read_number(key, file));
        break;
    case KeyKind::Text:
        read_text(key, key.text(targets), file);
        break;
    case KeyKind::Font:
        if (file) ini_read_font(key.section, key.key, &targets.settings->TextLogFont, file);
        else default_font(&targets.settings->TextLogFont);
        break;
    }
}

void save_key(const SettingKey& key, const SettingsTargets& targets, const char* file) {
    const Settings& s = *targets.settings;
    if (key.rule == SaveRule::OnlyWithFolderPos && !s.SaveFolderPos) return;
    switch (key.kind) {
    case KeyKind::Number: {
        bool keep = key.rule == SaveRule::KeepUnlessRestoring && !s.WindowRestore;
        ini_write_int(key.section, key.key, keep ? read_number(key, file) : key.get(targets), file);
        break;
    }
    case KeyKind::Text: {
        char* text = key.text(targets);
        // Written as a string: make sure it ends inside its field.
        text[key.field_size - 1] = '\0';
        WritePrivateProfileStringA(key.section, key.key, text, file);
        break;
    }
    case KeyKind::Font:
        ini_write_font(key.section, key.key, &s.TextLogFont, file);
        break;
    }
}

}  // namespace

int settings_ini_path(char* path) {
    char folder[MAX_PATH];
    if (!module_dir(folder)) return 0;
    // A path of MAX_PATH characters or more is never built.
    if (std::strlen(folder) + sizeof "\\Korvane.ini" > MAX_PATH) return 0;
    wsprintfA(path, "%s\\%s.ini", folder, "Korvane");
    return 1;
}

int settings_load(char* folder_path, int* special_folder, WINDOWPLACEMENT* placement) {
    char path[MAX_PATH];
    // Without a file name every value is its default.
    return settings_load_from(settings_ini_path(path) ? path : nullptr, folder_path, special_folder, placement);
}

int settings_save(HWND main_window, const char* folder_path, int special_folder, const WINDOWPLACEMENT* placement) {
    char path[MAX_PATH];
    if (!settings_ini_path(path)) return 1;
    return settings_save_to(path, main_window, folder_path, special_folder, placement);
}

int settings_load_from(const char* ini_path, char* folder_path, int* special_folder, WINDOWPLACEMENT* placement) {
    const SettingsTargets targets{&settings, placement, folder_path, special_folder};
    for (const SettingKey& key : kSettingKeys) load_key(key, targets, ini_path);
    return 1;
}

int settings_save_to(const char* ini_path, HWND, const char* folder_path, int special_folder,
                     const WINDOWPLACEMENT* placement) {
    // Write failures are ignored: a read-only folder only means nothing is kept.
    // The save only reads the records; copies keep the table's one accessor.
    char folder[MAX_PATH];
    lstrcpynA(folder, folder_path ? folder_path : "", MAX_PATH);
    WINDOWPLACEMENT place = *placement;
    const SettingsTargets targets{&settings, &place, folder, &special_folder};
    for (const SettingKey& key : kSettingKeys) save_key(key, targets, ini_path);
    return 1;
}
