/*
 * Hands items to the shell by joining a folder's list with an item's into one absolute list,
 * passing it to ShellExecuteExA and giving it back to the task allocator; shell_run_beside_exe
 * instead starts a file by name from the executable's folder.
 */
#include "shell/shell_actions.h"

#include "shell/item_id_list.h"
#include "shell/module_dir.h"

namespace {

void execute_idlist(HWND owner, const char* verb, LPITEMIDLIST list) {
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // SEE_MASK_INVOKEIDLIST makes the shell act on lpIDList; a null verb picks the item's default
    // action.
    info.fMask = SEE_MASK_INVOKEIDLIST;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpParameters = "";
    info.lpDirectory = "";
    info.nShow = SW_SHOWNORMAL;
    info.hInstApp = GetModuleHandleA(nullptr);
    info.lpIDList = list;
    ShellExecuteExA(&info);
}

}  // namespace

int shell_properties(HWND owner, LPCITEMIDLIST folder, LPCITEMIDLIST item) {
    LPITEMIDLIST joined = pidl_concat(folder, item);
    if (!joined) return 0;
    // A zero first count means both parts were empty: the desktop itself.
    if (joined->mkid.cb == 0) {
        ShellExecuteA(owner, "open", "control.exe", "desk.cpl", nullptr, SW_SHOWNA);
    } else {
        execute_idlist(owner, "properties", joined);
    }
    shell_free(joined);
    return 1;
}

int shell_open(HWND owner, LPCITEMIDLIST folder, LPCITEMIDLIST item) {
    LPITEMIDLIST joined = pidl_concat(folder, item);
    if (!joined) return 0;
    execute_idlist(owner, nullptr, joined);
    shell_free(joined);
    return 1;
}

void (*shell_run_beside_exe_hook)(const char* file, const char* directory) = nullptr;

void shell_run_beside_exe(HWND owner, const char* file) {
    char folder[MAX_PATH];
    // When the folder cannot be found, a null directory leaves the working folder to
    // ShellExecuteA.
    const char* directory = module_dir(folder) ? folder : nullptr;
    if (shell_run_beside_exe_hook) {
        shell_run_beside_exe_hook(file, directory);
        return;
    }
    ShellExecuteA(owner, nullptr, file, nullptr, directory, SW_SHOWDEFAULT);
}
