#include "settings/settings.h"

#include <cstring>

#include "pictures/susie_settings.h"
#include "settings/font_text.h"
#include "settings/ini_file.h"
#include "shell/module_dir.h"

Settings settings{};
WINDOWPLACEMENT window_placement{};

namespace {

constexpr char kDefaultToolBar[] = "-1,0,8,0,2,3,0,1,0,4,5,0,9,10,0,6,0,7";

// The values a first run gets (also what a save with WindowRestore 0 falls
// back to when the file holds no placement).
constexpr int kDefaultWindowState = 1;
constexpr int kDefaultWindowFlags = 1;
constexpr int kDefaultWindowEdge = CW_USEDEFAULT;

// A null file reads as a missing one: every key gives its default.
int read_int(const char* section, const char* key, int fallback, const char* file) {
    if (!file) return fallback;
    return int(GetPrivateProfileIntA(section, key, fallback, file));
}

void read_text(const char* section, const char* key, const char* fallback, char* out, DWORD size,
               const char* file) {
    if (!file) {
        lstrcpynA(out, fallback, int(size));
        return;
    }
    GetPrivateProfileStringA(section, key, fallback, out, size, file);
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
    settings.FileNameColor = COLORREF(read_int("color", "FileNameColor", 0, ini_path));
    settings.SizeColor = COLORREF(read_int("color", "SizeColor", 8965375, ini_path));
    settings.PictColor = COLORREF(read_int("color", "PictColor", 16746598, ini_path));
    settings.ForcusColor = COLORREF(read_int("color", "ForcusColor", 15636821, ini_path));

    settings.IconSizeX = read_int("size", "IconSizeX", 32, ini_path);
    settings.IconSizeY = read_int("size", "IconSizeY", 32, ini_path);
    settings.IconSpace = read_int("size", "IconSpace", 10, ini_path);

    susie_settings.Use = read_int("susie", "Use", 0, ini_path);
    read_text("susie", "Dir", "", susie_settings.Dir, sizeof susie_settings.Dir, ini_path);

    settings.WindowRestore = read_int("window", "WindowRestore", 1, ini_path);
    placement->showCmd = UINT(read_int("window", "WindowState", kDefaultWindowState, ini_path));
    placement->flags = UINT(read_int("window", "WindowFlags", kDefaultWindowFlags, ini_path));
    placement->rcNormalPosition.left = read_int("window", "WindowPosX", 0, ini_path);
    placement->rcNormalPosition.top = read_int("window", "WindowPosY", 0, ini_path);
    placement->rcNormalPosition.right = read_int("window", "WindowWidth", kDefaultWindowEdge, ini_path);
    placement->rcNormalPosition.bottom = read_int("window", "WindowHeight", kDefaultWindowEdge, ini_path);
    settings.SaveFolderPos = read_int("window", "SaveFolderPos", 1, ini_path);
    settings.CheckFolder = read_int("window", "CheckFolder", 1, ini_path);
    read_text("window", "Folder", "", folder_path, MAX_PATH - 1, ini_path);
    *special_folder = read_int("window", "FolderSpecial", 0, ini_path);
    read_text("window", "ToolBar", kDefaultToolBar, settings.ToolBar, sizeof settings.ToolBar, ini_path);

    if (ini_path) ini_read_font("font", "TextLogFont", &settings.TextLogFont, ini_path);
    else default_font(&settings.TextLogFont);
    return 1;
}

int settings_save_to(const char* ini_path, HWND, const char* folder_path, int special_folder,
                     const WINDOWPLACEMENT* placement) {
    // Write failures are ignored: a read-only folder only means nothing is kept.
    // The texts are written as strings: make sure they end inside their fields.
    settings.ToolBar[sizeof settings.ToolBar - 1] = '\0';
    susie_settings.Dir[sizeof susie_settings.Dir - 1] = '\0';
    ini_write_int("color", "FileNameColor", int(settings.FileNameColor), ini_path);
    ini_write_int("color", "SizeColor", int(settings.SizeColor), ini_path);
    ini_write_int("color", "PictColor", int(settings.PictColor), ini_path);
    ini_write_int("color", "ForcusColor", int(settings.ForcusColor), ini_path);

    ini_write_int("size", "IconSizeX", settings.IconSizeX, ini_path);
    ini_write_int("size", "IconSizeY", settings.IconSizeY, ini_path);
    ini_write_int("size", "IconSpace", settings.IconSpace, ini_path);

    ini_write_int("susie", "Use", susie_settings.Use, ini_path);
    WritePrivateProfileStringA("susie", "Dir", susie_settings.Dir, ini_path);

    ini_write_int("window", "WindowRestore", settings.WindowRestore, ini_path);
    int state = int(placement->showCmd);
    int flags = int(placement->flags);
    RECT normal = placement->rcNormalPosition;
    if (!settings.WindowRestore) {
        // The stored placement stays as it was: read back and written unchanged.
        state = read_int("window", "WindowState", kDefaultWindowState, ini_path);
        flags = read_int("window", "WindowFlags", kDefaultWindowFlags, ini_path);
        normal.left = read_int("window", "WindowPosX", 0, ini_path);
        normal.top = read_int("window", "WindowPosY", 0, ini_path);
        normal.right = read_int("window", "WindowWidth", kDefaultWindowEdge, ini_path);
        normal.bottom = read_int("window", "WindowHeight", kDefaultWindowEdge, ini_path);
    }
    ini_write_int("window", "WindowState", state, ini_path);
    ini_write_int("window", "WindowFlags", flags, ini_path);
    ini_write_int("window", "WindowPosX", int(normal.left), ini_path);
    ini_write_int("window", "WindowPosY", int(normal.top), ini_path);
    ini_write_int("window", "WindowWidth", int(normal.right), ini_path);
    ini_write_int("window", "WindowHeight", int(normal.bottom), ini_path);

    ini_write_font("font", "TextLogFont", &settings.TextLogFont, ini_path);

    ini_write_int("window", "SaveFolderPos", settings.SaveFolderPos, ini_path);
    if (settings.SaveFolderPos) {
        WritePrivateProfileStringA("window", "Folder", folder_path, ini_path);
        ini_write_int("window", "FolderSpecial", special_folder, ini_path);
    }

    WritePrivateProfileStringA("window", "ToolBar", settings.ToolBar, ini_path);
    ini_write_int("window", "CheckFolder", settings.CheckFolder, ini_path);
    return 1;
}
