#include "shell/name_dialogs.h"

#include <cstdio>
#include <cstring>

#include "shell/path_text.h"
#include "shell/shell_resources.h"
#include "shell/text_dialog.h"

namespace {

struct NameDialog {
    int edit_id;
    char text[MAX_PATH];
    int x;
    int y;
};

INT_PTR CALLBACK name_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* data = reinterpret_cast<NameDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        data = reinterpret_cast<NameDialog*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        SendDlgItemMessageA(dialog, data->edit_id, EM_LIMITTEXT, MAX_PATH - 1, 0);
        SetDlgItemTextA(dialog, data->edit_id, data->text);
        text_dialog_set_ok_icon(dialog);
        SetWindowPos(dialog, nullptr, data->x, data->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    case WM_COMMAND:
        return data && text_dialog_command(dialog, wparam, data->edit_id, data->text, sizeof data->text);
    case WM_DESTROY:
        text_dialog_free_ok_icon(dialog);
        return FALSE;
    }
    return FALSE;
}

// The typed name, or 0 when cancelled.
int ask_name(HWND owner, int dialog_id, NameDialog& data) {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialog_id), owner, name_dialog_proc,
                           reinterpret_cast<LPARAM>(&data)) == 1;
}

bool join(char* out, const char* folder, const char* name) {
    int length = std::snprintf(out, MAX_PATH, "%s%s", folder, name);
    return length >= 0 && length < MAX_PATH;
}

}  // namespace

int new_folder_default_name(const char* folder, char* name) {
    char base[MAX_PATH] = "";
    LoadStringA(GetModuleHandleA(nullptr), IDS_NEW_FOLDER_NAME, base, sizeof base);
    char candidate[MAX_PATH];
    if (!join(candidate, folder, base)) return 0;
    for (int number = 2; GetFileAttributesA(candidate) != INVALID_FILE_ATTRIBUTES; ++number) {
        int length = std::snprintf(candidate, MAX_PATH, "%s%s(%d)", folder, base, number);
        if (length < 0 || length >= MAX_PATH) return 0;
    }
    lstrcpynA(name, candidate + std::strlen(folder), MAX_PATH);
    return 1;
}

int new_folder_dialog(HWND owner, const char* folder_path, int x, int y) {
    char folder[MAX_PATH];
    lstrcpynA(folder, folder_path, MAX_PATH);
    if (std::strlen(folder_path) >= MAX_PATH || !path_add_backslash(folder)) return 0;
    NameDialog data{IDC_NEW_FOLDER_NAME, "", x, y};
    if (!new_folder_default_name(folder, data.text)) return 0;
    if (!ask_name(owner, IDD_NEW_FOLDER, data)) return 0;
    char path[MAX_PATH];
    if (!data.text[0] || !join(path, folder, data.text)) return 0;
    return CreateDirectoryA(path, nullptr) ? 1 : 0;
}

int rename_paths(const char* folder_path, const char* display_name, const char* file_name, const char* typed_name,
                 char* old_path, char* new_path) {
    char folder[MAX_PATH];
    lstrcpynA(folder, folder_path, MAX_PATH);
    if (std::strlen(folder_path) >= MAX_PATH || !path_add_backslash(folder)) return 0;
    const char* on_disk = file_name && file_name[0] ? file_name : display_name;
    if (std::strlen(typed_name) >= MAX_PATH) return 0;
    char name[MAX_PATH];
    lstrcpynA(name, typed_name, MAX_PATH);
    const char* extension = path_extension(on_disk);
    if (extension && std::strcmp(display_name, on_disk) != 0 &&
        std::strlen(display_name) == std::size_t(extension - 1 - on_disk) &&
        std::strncmp(display_name, on_disk, std::strlen(display_name)) == 0) {
        // The extension was hidden: it stays.
        int length = std::snprintf(name, MAX_PATH, "%s.%s", typed_name, extension);
        if (length < 0 || length >= MAX_PATH) return 0;
    }
    return join(old_path, folder, on_disk) && join(new_path, folder, name);
}

int rename_dialog(HWND owner, const char* folder_path, const char* display_name, const char* file_name, int x,
                  int y) {
    NameDialog data{IDC_RENAME_NAME, "", x, y};
    lstrcpynA(data.text, display_name, MAX_PATH);
    if (!ask_name(owner, IDD_RENAME, data) || !data.text[0]) return 0;
    char old_path[MAX_PATH], new_path[MAX_PATH];
    if (!rename_paths(folder_path, display_name, file_name, data.text, old_path, new_path)) return 0;
    return MoveFileA(old_path, new_path) ? 1 : 0;
}
