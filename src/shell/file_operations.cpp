#include "shell/file_operations.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "shell/path_text.h"
#include "shell/scoped_win32.h"
#include "shell/shell_resources.h"

namespace {

int shell_file_operation(HWND owner, UINT operation, const char* paths, const char* destination, FILEOP_FLAGS flags) {
    // The destination must end in two zeros.
    char to[MAX_PATH + 2] = {};
    if (destination) {
        if (std::strlen(destination) >= MAX_PATH) return ERROR_BUFFER_OVERFLOW;
        std::strcpy(to, destination);
    }
    SHFILEOPSTRUCTA operation_info{};
    operation_info.hwnd = owner;
    operation_info.wFunc = operation;
    operation_info.pFrom = paths;
    operation_info.pTo = destination ? to : nullptr;
    operation_info.fFlags = flags;
    return SHFileOperationA(&operation_info);
}

const char* file_name_of(const char* path) {
    const char* name = path_file_name(path);
    return name ? name : path;
}

// Appends text to out (capacity bytes, terminator included) when it fits.
bool append(char* out, std::size_t capacity, const char* text) {
    std::size_t used = std::strlen(out), more = std::strlen(text);
    if (used + more + 1 > capacity) return false;
    std::memcpy(out + used, text, more + 1);
    return true;
}

}  // namespace

int file_delete(HWND owner, const char* paths, int recycle) {
    FILEOP_FLAGS flags = FOF_NOCONFIRMATION;
    if (recycle == 1) flags |= FOF_ALLOWUNDO;
    return shell_file_operation(owner, FO_DELETE, paths, nullptr, flags);
}

int file_copy_to(HWND owner, const char* destination, const char* paths) {
    return shell_file_operation(owner, FO_COPY, paths, destination, 0);
}

int file_move_to(HWND owner, const char* destination, const char* paths) {
    return shell_file_operation(owner, FO_MOVE, paths, destination, 0);
}

int shortcut_name_for(const char* destination, const char* path, char* name) {
    char suffix[MAX_PATH] = "";
    LoadStringA(GetModuleHandleA(nullptr), IDS_SHORTCUT_SUFFIX, suffix, sizeof suffix);
    const char* file = file_name_of(path);
    int length = std::snprintf(name, MAX_PATH, "%s%s%s.lnk", destination, file, suffix);
    for (int number = 2; length >= 0 && length < MAX_PATH && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
         ++number)
        length = std::snprintf(name, MAX_PATH, "%s%s(%d)%s.lnk", destination, file, number, suffix);
    return length >= 0 && length < MAX_PATH;
}

int shortcuts_create(const char* destination, const char* paths) {
    char folder[MAX_PATH];
    lstrcpynA(folder, destination, MAX_PATH);
    if (std::strlen(destination) >= MAX_PATH || !path_add_backslash(folder)) return 0;
    int written = 0;
    for (const char* path = paths; *path; path += std::strlen(path) + 1) {
        char name[MAX_PATH];
        if (shortcut_name_for(folder, path, name) && shortcut_create(name, path, nullptr, folder, SW_SHOWNORMAL))
            ++written;
    }
    return written;
}

int shortcut_create(const char* shortcut_path, const char* target, const char* arguments, const char* directory,
                    int show_command) {
    HRESULT initialised = CoInitialize(nullptr);
    int result = 0;
    {
        ComRef<IShellLinkA> link;
        ComRef<IPersistFile> file;
        WCHAR wide[MAX_PATH];
        if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void()) == S_OK) {
            link->SetPath(target);
            if (arguments) link->SetArguments(arguments);
            if (directory) link->SetWorkingDirectory(directory);
            link->SetShowCmd(show_command);
            if (link->QueryInterface(IID_IPersistFile, file.put_void()) == S_OK &&
                MultiByteToWideChar(CP_ACP, 0, shortcut_path, -1, wide, MAX_PATH) > 0)
                result = file->Save(wide, TRUE) == S_OK;
        }
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

int open_with_parameters(const char* paths, char* parameters) {
    parameters[0] = '\0';
    int taken = 0;
    for (const char* path = paths; *path; path += std::strlen(path) + 1) {
        const char* name = file_name_of(path);
        // Windows' command-line rule: a blank splits arguments unless quoted;
        // file names hold no double quotes and end in no backslash.
        char argument[MAX_PATH + 4];
        bool blank = std::strpbrk(name, " \t") != nullptr;
        std::snprintf(argument, sizeof argument, "%s%s%s%s", taken ? " " : "", blank ? "\"" : "", name,
                      blank ? "\"" : "");
        if (!append(parameters, MAX_PATH, argument)) break;
        ++taken;
    }
    return taken;
}

void open_with_program(HWND owner, const char* program, const char* paths) {
    if (!*paths) return;
    char directory[MAX_PATH];
    lstrcpynA(directory, paths, MAX_PATH);
    path_cut_last(directory);
    char parameters[MAX_PATH];
    if (!open_with_parameters(paths, parameters)) return;
    ShellExecuteA(owner, nullptr, program, parameters, directory, SW_SHOWDEFAULT);
}
