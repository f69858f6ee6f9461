/*
 * Turns the process command line into a start target and applies it in two steps. start_target_of
 * reads the first argument, makes it a full path, and decides whether it is a folder or a file in
 * a folder. load_start_settings runs before any window exists and lets a target folder replace the
 * folder the INI gave. show_start_picture runs once the view window exists and opens the target
 * file in the picture window.
 */
#include "app/command_line.h"

#include <shellapi.h>

#include <vector>

#include "app/frame.h"
#include "app/picture_window.h"
#include "settings/settings.h"
#include "shell/code_page_text.h"
#include "shell/wide_path.h"

namespace {

// The folder part of a full path: C:\a for C:\a\b.jpg, C:\ for C:\b.jpg.
std::wstring parent_of(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) return std::wstring();
    // A separator right after a drive colon is kept, so "C:\b.jpg" (separator at 2) gives "C:\"
    // rather than "C:". A path with no backslash gives empty, which start_target_of treats as no
    // picture.
    if (separator > 0 && path[separator - 1] == L':') return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

std::wstring full_path_of(const WCHAR* argument) {
    // The first call only asks for the buffer size, terminator included. Sizes over kMaxPathUnits
    // are refused before anything is allocated.
    const DWORD needed = GetFullPathNameW(argument, 0, nullptr, nullptr);
    if (needed == 0 || needed > DWORD(kMaxPathUnits)) return std::wstring();
    std::vector<WCHAR> full(needed + 1);
    const DWORD length = GetFullPathNameW(argument, DWORD(full.size()), full.data(), nullptr);
    // A length that reaches the buffer size means the result did not fit this time, so it is
    // refused rather than cut short.
    if (length == 0 || length >= full.size()) return std::wstring();
    return std::wstring(full.data(), length);
}

}  // namespace

StartTarget start_target_of(const WCHAR* command_line) {
    StartTarget target;
    if (!command_line) return target;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(command_line, &count);
    if (!arguments) return target;
    // Only the argument after the program name counts; an empty first argument gives no target.
    std::wstring path = count >= 2 && arguments[1][0] ? full_path_of(arguments[1]) : std::wstring();
    LocalFree(arguments);
    if (path.empty()) return target;
    // A folder given with a closing backslash names the same folder.
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    const std::vector<WCHAR> file = long_path_form(path.c_str());
    // A path long_path_form cannot express is treated like one that does not exist.
    const DWORD attributes = file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(file.data());
    if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        target.folder = path;
        return target;
    }
    target.folder = parent_of(path);
    if (!target.folder.empty()) target.picture = path;
    return target;
}

void load_start_settings(const StartTarget& target) {
    // settings_load fills this with the INI's folder as code page text; it is converted at the end
    // only when no target folder is used.
    char folder[MAX_PATH];
    settings_load(folder, &viewState.specialFolder, &window_placement);
    // A target folder too long for folderPath falls back to the INI's folder. A usable one
    // replaces the special-folder value the INI gave with -1.
    if (!target.folder.empty() && target.folder.size() < std::size_t(kMaxPathUnits)) {
        wide_copy(target.folder.c_str(), viewState.folderPath, kMaxPathUnits);
        viewState.specialFolder = -1;
        return;
    }
    wide_from_code_page(folder, viewState.folderPath, kMaxPathUnits);
}

void show_start_picture(const StartTarget& target) {
    // Nothing happens without a picture or before the view window exists.
    if (target.picture.empty() || !frame.viewWindow) return;
    ShowPictureWindow(frame.viewWindow, target.picture.c_str());
}
