#include "shell/folder_choice.h"

#include <algorithm>

#include "shell/item_id_list.h"
#include "shell/shell_resources.h"
#include "shell/text_dialog.h"

namespace {

WCHAR folderPathText[MAX_PATH];

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// One line filling the client area: the box takes what the button leaves,
// and the dialog keeps the box's height whatever the user drags.
void lay_out_folder_path(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_FOLDER_PATH);
    HWND button = GetDlgItem(dialog, IDOK);
    if (!combo || !button) return;
    RECT comboRect{}, buttonRect{}, client{}, outer{};
    GetWindowRect(combo, &comboRect);
    GetWindowRect(button, &buttonRect);
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &outer);
    int h = comboRect.bottom - comboRect.top;
    int b = buttonRect.right - buttonRect.left;
    int w = client.right;
    MoveWindow(combo, 0, 0, std::max(w - b, 0), h, TRUE);
    MoveWindow(button, w - b, 0, b, h, TRUE);
    int height = (outer.bottom - outer.top) - client.bottom + h;
    int width = std::max(int(outer.right - outer.left), b);
    SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

INT_PTR CALLBACK folder_path_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        text_dialog_set_ok_icon(dialog);
        // One line from the start, not only after the first drag.
        lay_out_folder_path(dialog);
        return TRUE;
    case WM_SIZE:
        lay_out_folder_path(dialog);
        return FALSE;
    case WM_COMMAND:
        return text_dialog_command(dialog, wparam, IDC_FOLDER_PATH, folderPathText, MAX_PATH);
    case WM_DESTROY:
        text_dialog_free_ok_icon(dialog);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

WCHAR* folder_path_dialog(HWND owner) {
    INT_PTR result = DialogBoxParamW(instance(), MAKEINTRESOURCEW(IDD_FOLDER_PATH), owner, folder_path_proc, 0);
    // -1: the dialog could not be made; 0: cancelled.
    return result == 1 ? folderPathText : nullptr;
}

LPITEMIDLIST browse_for_folder(HWND owner, LPCITEMIDLIST preselect, UINT flags) {
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return nullptr;
    LPITEMIDLIST root = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(GetDesktopWindow(), CSIDL_DESKTOP, &root))) root = nullptr;
    char title[512] = "";
    LoadStringA(instance(), IDS_CHOOSE_FOLDER_PROMPT, title, sizeof title);
    // The shell writes up to MAX_PATH characters here, whatever it is told.
    char displayName[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = flags;
    info.lpfn = browse_callback;
    info.lParam = reinterpret_cast<LPARAM>(preselect);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    if (root) allocator->Free(root);
    return chosen;
}

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        char caption[512] = "";
        LoadStringA(instance(), IDS_CHOOSE_FOLDER_CAPTION, caption, sizeof caption);
        SetWindowTextA(dialog, caption);
        if (data) SendMessageA(dialog, BFFM_SETSELECTIONA, FALSE, data);
    } else if (message == BFFM_SELCHANGED) {
        // The path as it is: the code page would show a look-alike.
        WCHAR path[MAX_PATH] = L"";
        if (lparam && SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lparam), path))
            SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 1, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}
