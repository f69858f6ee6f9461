#include "shell/name_dialogs.h"

#include <cwchar>

#include "shell/shell_resources.h"
#include "shell/text_dialog.h"
#include "shell/wide_path.h"

namespace {

struct NameDialog {
    int edit_id;
    WCHAR text[MAX_PATH];
    int x;
    int y;
};

INT_PTR CALLBACK name_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* data = reinterpret_cast<NameDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        data = reinterpret_cast<NameDialog*>(lparam);
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        SendDlgItemMessageW(dialog, data->edit_id, EM_LIMITTEXT, MAX_PATH - 1, 0);
        SetDlgItemTextW(dialog, data->edit_id, data->text);
        text_dialog_set_ok_icon(dialog);
        SetWindowPos(dialog, nullptr, data->x, data->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    case WM_COMMAND:
        return data && text_dialog_command(dialog, wparam, data->edit_id, data->text, MAX_PATH);
    case WM_DESTROY:
        text_dialog_free_ok_icon(dialog);
        return FALSE;
    }
    return FALSE;
}

// The typed name, or 0 when cancelled. A UTF-16 dialog: the name is shown
// and edited as it is, whatever the code page holds.
int ask_name(HWND owner, int dialog_id, NameDialog& data) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog_id), owner, name_dialog_proc,
                           reinterpret_cast<LPARAM>(&data)) == 1;
}

bool join(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
    int length = std::swprintf(out, MAX_PATH, L"%ls%ls", folder, name);
    return length >= 0 && length < MAX_PATH;
}

// The extension of a name: the text after its last dot, or null.
const WCHAR* extension_of(const WCHAR* name) {
    const WCHAR* dot = std::wcsrchr(name, L'.');
    return dot ? dot + 1 : nullptr;
}

}  // namespace

int new_folder_default_name(const WCHAR* folder, WCHAR* name) {
    WCHAR base[MAX_PATH] = L"";
    LoadStringW(GetModuleHandleW(nullptr), IDS_NEW_FOLDER_NAME, base, MAX_PATH);
    WCHAR candidate[MAX_PATH];
    if (!join(candidate, folder, base)) return 0;
    for (int number = 2; GetFileAttributesW(candidate) != INVALID_FILE_ATTRIBUTES; ++number) {
        int length = std::swprintf(candidate, MAX_PATH, L"%ls%ls(%d)", folder, base, number);
        if (length < 0 || length >= MAX_PATH) return 0;
    }
    return wide_copy(candidate + wide_length(folder), name, MAX_PATH);
}

int new_folder_dialog(HWND owner, const WCHAR* folder_path, int x, int y) {
    WCHAR folder[MAX_PATH];
    if (!wide_path_join(folder_path, L"", folder, MAX_PATH)) return 0;
    NameDialog data{IDC_NEW_FOLDER_NAME, L"", x, y};
    if (!new_folder_default_name(folder, data.text)) return 0;
    if (!ask_name(owner, IDD_NEW_FOLDER, data)) return 0;
    WCHAR path[MAX_PATH];
    if (!data.text[0] || !join(path, folder, data.text)) return 0;
    return CreateDirectoryW(path, nullptr) ? 1 : 0;
}

int rename_paths(const WCHAR* folder_path, const WCHAR* display_name, const WCHAR* file_name,
                 const WCHAR* typed_name, WCHAR* old_path, WCHAR* new_path) {
    WCHAR folder[MAX_PATH];
    if (!wide_path_join(folder_path, L"", folder, MAX_PATH)) return 0;
    const WCHAR* on_disk = file_name && file_name[0] ? file_name : display_name;
    WCHAR name[MAX_PATH];
    if (!wide_copy(typed_name, name, MAX_PATH)) return 0;
    const WCHAR* extension = extension_of(on_disk);
    const std::size_t shown = wide_length(display_name);
    if (extension && std::wcscmp(display_name, on_disk) != 0 && shown == std::size_t(extension - 1 - on_disk) &&
        std::wcsncmp(display_name, on_disk, shown) == 0) {
        // The extension was hidden: it stays.
        int length = std::swprintf(name, MAX_PATH, L"%ls.%ls", typed_name, extension);
        if (length < 0 || length >= MAX_PATH) return 0;
    }
    return join(old_path, folder, on_disk) && join(new_path, folder, name);
}

int rename_dialog(HWND owner, const WCHAR* item_path, const WCHAR* display_name, int x, int y) {
    WCHAR folder[MAX_PATH], file_name[MAX_PATH];
    NameDialog data{IDC_RENAME_NAME, L"", x, y};
    if (!item_path || !wide_copy(item_path, folder, MAX_PATH) || !wide_copy(display_name, data.text, MAX_PATH))
        return 0;
    const WCHAR* name = wide_path_file_name(item_path);
    if (!name || !*name || !wide_copy(name, file_name, MAX_PATH) || !wide_path_cut_last(folder)) return 0;
    WCHAR shown[MAX_PATH];
    wide_copy(data.text, shown, MAX_PATH);
    if (!ask_name(owner, IDD_RENAME, data) || !data.text[0]) return 0;
    WCHAR old_path[MAX_PATH], new_path[MAX_PATH];
    if (!rename_paths(folder, shown, file_name, data.text, old_path, new_path)) return 0;
    return MoveFileW(old_path, new_path) ? 1 : 0;
}
