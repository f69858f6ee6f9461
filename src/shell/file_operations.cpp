#include "shell/file_operations.h"

#include <string>
#include <utility>
#include <vector>

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "shell/scoped_win32.h"
#include "shell/shell_resources.h"
#include "shell/wide_path.h"

namespace {

// The shell's result as a system error code: some of its results are
// older codes of its own, which mean other things as system codes.
DWORD system_error_of(int result, BOOL aborted) {
    if (aborted) return ERROR_CANCELLED;
    switch (result) {
    case 0:
        return 0;
    case 0x75:  // cancelled
        return ERROR_CANCELLED;
    case 0x78:  // access denied at the source
        return ERROR_ACCESS_DENIED;
    case 0x79:  // path too deep
    case 0x81:  // name too long
        return ERROR_FILENAME_EXCED_RANGE;
    case 0x7C:  // no such source
        return ERROR_FILE_NOT_FOUND;
    case 0x85:  // too large for the destination
        return ERROR_FILE_TOO_LARGE;
    case 0x402:  // a path that names nothing
        return ERROR_PATH_NOT_FOUND;
    }
    if ((result >= 0x71 && result <= 0x88 && result != 0x7B && result != 0x7F) || result == 0xB7 ||
        result >= 0x10000)
        return ERROR_CAN_NOT_COMPLETE;  // the shell's own, with no system twin
    return DWORD(result);
}

bool is_folder(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// SHFileOperationW from paths to targets (a destination ended by two zeros,
// or a list of them), its result as a system error code.
DWORD run_file_operation(HWND owner, UINT operation, const WCHAR* paths, const WCHAR* targets, FILEOP_FLAGS flags) {
    SHFILEOPSTRUCTW operation_info{};
    operation_info.hwnd = owner;
    operation_info.wFunc = operation;
    operation_info.pFrom = paths;
    operation_info.pTo = targets;
    operation_info.fFlags = flags | FOF_NOERRORUI;
    const int result = SHFileOperationW(&operation_info);
    return system_error_of(result, operation_info.fAnyOperationsAborted);
}

DWORD shell_file_operation(HWND owner, UINT operation, const WCHAR* paths, const WCHAR* destination,
                           FILEOP_FLAGS flags) {
    for (const WCHAR* path = paths; *path; path += wide_length(path) + 1)
        if (wide_length(path) >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    // The destination must end in two zeros.
    WCHAR to[MAX_PATH + 2] = {};
    if (destination && !wide_copy(destination, to, MAX_PATH)) return ERROR_FILENAME_EXCED_RANGE;
    // A destination that is gone would be made anew, as a folder or a file,
    // depending on the shell.
    if (destination && !is_folder(to)) return ERROR_PATH_NOT_FOUND;
    return run_file_operation(owner, operation, paths, destination ? to : nullptr, flags);
}

const WCHAR* file_name_of(const WCHAR* path) {
    const WCHAR* name = wide_path_file_name(path);
    return name ? name : path;
}

}  // namespace

DWORD file_delete(HWND owner, const WCHAR* paths, int recycle) {
    FILEOP_FLAGS flags = FOF_NOCONFIRMATION;
    if (recycle == 1) flags |= FOF_ALLOWUNDO | FOF_WANTNUKEWARNING;
    DWORD error = shell_file_operation(owner, FO_DELETE, paths, nullptr, flags);
    // Whatever the shell said, what is still there was not deleted.
    for (const WCHAR* path = paths; !error && *path; path += wide_length(path) + 1)
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) error = ERROR_CAN_NOT_COMPLETE;
    return error;
}

DWORD file_copy_to(HWND owner, const WCHAR* destination, const WCHAR* paths) {
    return shell_file_operation(owner, FO_COPY, paths, destination, 0);
}

DWORD file_move_to(HWND owner, const WCHAR* destination, const WCHAR* paths) {
    if (!paths || !*paths) return 0;
    if (!*(paths + wide_length(paths) + 1)) return shell_file_operation(owner, FO_MOVE, paths, destination, 0);
    // Several files: some shells cancel a move of several into one folder
    // (Wine's answers ERROR_CANCELLED and moves nothing), so each gets its
    // own destination path, under its own name.
    if (!destination || !is_folder(destination)) return ERROR_PATH_NOT_FOUND;
    std::vector<WCHAR> targets;
    for (const WCHAR* path = paths; *path; path += wide_length(path) + 1) {
        WCHAR target[MAX_PATH];
        if (wide_length(path) >= MAX_PATH || !wide_path_join(destination, file_name_of(path), target, MAX_PATH))
            return ERROR_FILENAME_EXCED_RANGE;
        targets.insert(targets.end(), target, target + wide_length(target) + 1);
    }
    targets.push_back(0);
    return run_file_operation(owner, FO_MOVE, paths, targets.data(), FOF_MULTIDESTFILES);
}

int recycle_bin_takes(const WCHAR* path) {
    if (!path || wide_length(path) >= MAX_PATH) return 0;
    WCHAR root[MAX_PATH];
    if (!GetVolumePathNameW(path, root, MAX_PATH) || GetDriveTypeW(root) != DRIVE_FIXED) return 0;
    SHQUERYRBINFO bin{};
    bin.cbSize = sizeof bin;
    return SUCCEEDED(SHQueryRecycleBinW(root, &bin));
}

std::vector<int> recycle_bin_refusals(const WCHAR* paths) {
    std::vector<int> refused;
    // Volume roots already asked, with their answers.
    std::vector<std::pair<std::wstring, int>> asked;
    int position = 0;
    for (const WCHAR* path = paths; path && *path; path += wide_length(path) + 1, ++position) {
        WCHAR root[MAX_PATH];
        if (wide_length(path) >= MAX_PATH || !GetVolumePathNameW(path, root, MAX_PATH)) {
            refused.push_back(position);
            continue;
        }
        int takes = -1;
        for (const auto& [known, answer] : asked)
            if (known == root) takes = answer;
        if (takes < 0) {
            takes = recycle_bin_takes(path);
            asked.emplace_back(root, takes);
        }
        if (!takes) refused.push_back(position);
    }
    return refused;
}

int shortcut_name_for(const WCHAR* destination, const WCHAR* path, WCHAR* name) {
    WCHAR suffix[MAX_PATH] = L"";
    LoadStringW(GetModuleHandleW(nullptr), IDS_SHORTCUT_SUFFIX, suffix, MAX_PATH);
    const WCHAR* file = file_name_of(path);
    int length = std::swprintf(name, MAX_PATH, L"%ls%ls%ls.lnk", destination, file, suffix);
    for (int number = 2; length >= 0 && length < MAX_PATH && GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
         ++number)
        length = std::swprintf(name, MAX_PATH, L"%ls%ls(%d)%ls.lnk", destination, file, number, suffix);
    return length >= 0 && length < MAX_PATH;
}

int shortcuts_create(const WCHAR* destination, const WCHAR* paths) {
    WCHAR folder[MAX_PATH];
    if (!wide_path_join(destination, L"", folder, MAX_PATH)) return 0;
    int written = 0;
    for (const WCHAR* path = paths; *path; path += wide_length(path) + 1) {
        WCHAR name[MAX_PATH];
        if (shortcut_name_for(folder, path, name) && shortcut_create(name, path, nullptr, folder, SW_SHOWNORMAL))
            ++written;
    }
    return written;
}

int shortcut_create(const WCHAR* shortcut_path, const WCHAR* target, const WCHAR* arguments, const WCHAR* directory,
                    int show_command) {
    HRESULT initialised = CoInitialize(nullptr);
    int result = 0;
    {
        ComRef<IShellLinkW> link;
        ComRef<IPersistFile> file;
        if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()) == S_OK) {
            link->SetPath(target);
            if (arguments) link->SetArguments(arguments);
            if (directory) link->SetWorkingDirectory(directory);
            link->SetShowCmd(show_command);
            if (link->QueryInterface(IID_IPersistFile, file.put_void()) == S_OK)
                result = file->Save(shortcut_path, TRUE) == S_OK;
        }
    }
    if (SUCCEEDED(initialised)) CoUninitialize();
    return result;
}

int open_with_parameters(const WCHAR* paths, WCHAR* parameters) {
    parameters[0] = 0;
    std::size_t used = 0;
    int taken = 0;
    for (const WCHAR* path = paths; *path; path += wide_length(path) + 1) {
        // File names hold no double quotes and end in no backslash, so the
        // quotes alone make one argument of each.
        const WCHAR* name = file_name_of(path);
        const std::size_t more = (taken ? 1 : 0) + 2 + wide_length(name);
        if (used + more + 1 > MAX_PATH) break;
        used += std::swprintf(parameters + used, MAX_PATH - used, L"%ls\"%ls\"", taken ? L" " : L"", name);
        ++taken;
    }
    return taken;
}

DWORD open_with_program(HWND owner, const WCHAR* program, const WCHAR* paths) {
    if (!*paths) return 0;
    WCHAR directory[MAX_PATH];
    if (!wide_copy(paths, directory, MAX_PATH)) return ERROR_FILENAME_EXCED_RANGE;
    wide_path_cut_last(directory);
    WCHAR parameters[MAX_PATH];
    if (!open_with_parameters(paths, parameters)) return ERROR_FILENAME_EXCED_RANGE;
    SetLastError(0);
    const auto started = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, program, parameters, directory,
                                                                 SW_SHOWDEFAULT));
    if (started > 32) return 0;
    const DWORD error = GetLastError();
    return error ? error : ERROR_CAN_NOT_COMPLETE;
}
