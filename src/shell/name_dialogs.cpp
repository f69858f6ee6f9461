/*
 * Runs the new-folder and rename dialogs through one shared dialog procedure: each caller fills a
 * NameDialog with the edit control, starting text, screen point and an apply callback, and
 * ask_name hands it to the modal dialog as its creation parameter. On OK, accept checks the typed
 * name against the name rules, then calls apply, which does the disk work and reports its own
 * failure; only success closes the dialog. The helpers build full paths in fixed-size buffers and
 * reach the disk through long-path forms.
 */
#include "shell/name_dialogs.h"

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "shell/file_name_rules.h"
#include "shell/message_box.h"
#include "shell/shell_resources.h"
#include "shell/text_dialog.h"
#include "shell/wide_path.h"

namespace {

// State for one dialog run, living in the caller's frame for the whole modal loop; text holds the
// starting name and, after success, the accepted one.
struct NameDialog {
    int edit_id;
    WCHAR text[MAX_PATH];
    int x;
    int y;
    // Carries out a name that keeps the rules; 0 when that failed (and was
    // said), so the dialog stays.
    std::function<int(HWND dialog, const WCHAR* name)> apply;
};

UINT fault_text(NameFault fault) {
    switch (fault) {
    case NAME_EMPTY:
        return IDS_NAME_EMPTY;
    case NAME_BAD_CHARACTER:
        return IDS_NAME_BAD_CHARACTER;
    case NAME_RESERVED:
        return IDS_NAME_RESERVED;
    default:
        return IDS_NAME_TRAILING_DOT_OR_SPACE;
    }
}

// Any failure leaves the dialog open and reselects the whole edit text, so typing replaces it at
// once.
void accept(HWND dialog, NameDialog* data) {
    WCHAR typed[MAX_PATH] = L"";
    GetDlgItemTextW(dialog, data->edit_id, typed, MAX_PATH);
    const NameFault fault = name_fault_of(typed);
    if (fault != NAME_OK) {
        report_failure(dialog, fault_text(fault), typed, 0);
    } else if (data->apply(dialog, typed)) {
        wide_copy(typed, data->text, MAX_PATH);
        EndDialog(dialog, 1);
        return;
    }
    HWND edit = GetDlgItem(dialog, data->edit_id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK name_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages sent before WM_INITDIALOG find no pointer stored yet, so data is null there;
    // WM_COMMAND checks for that.
    auto* data = reinterpret_cast<NameDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        data = reinterpret_cast<NameDialog*>(lparam);
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        // MAX_PATH - 1 characters leave room for the terminator in text and in typed.
        SendDlgItemMessageW(dialog, data->edit_id, EM_LIMITTEXT, MAX_PATH - 1, 0);
        SetDlgItemTextW(dialog, data->edit_id, data->text);
        text_dialog_set_ok_icon(dialog);
        SetWindowPos(dialog, nullptr, data->x, data->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    case WM_COMMAND:
        if (!data) return FALSE;
        if (LOWORD(wparam) == IDOK) {
            accept(dialog, data);
            return TRUE;
        }
        return text_dialog_command(dialog, wparam, data->edit_id, data->text, MAX_PATH);
    case WM_DESTROY:
        text_dialog_free_ok_icon(dialog);
        return FALSE;
    }
    return FALSE;
}

// 1 when the dialog ended with a name carried out. A UTF-16 dialog: the name
// is shown and edited as it is, whatever the code page holds.
int ask_name(HWND owner, int dialog_id, NameDialog& data) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog_id), owner, name_dialog_proc,
                           reinterpret_cast<LPARAM>(&data)) == 1;
}

// std::swprintf returns a negative value when the text does not fit, so both checks are needed;
// with units 10, "C:\a\" and "long.txt" (13 units) fail.
bool join(WCHAR* out, std::size_t units, const WCHAR* folder, const WCHAR* name) {
    int length = std::swprintf(out, units, L"%ls%ls", folder, name);
    return length >= 0 && std::size_t(length) < units;
}

// The extension of a name: the text after its last dot, or null.
const WCHAR* extension_of(const WCHAR* name) {
    const WCHAR* dot = std::wcsrchr(name, L'.');
    return dot ? dot + 1 : nullptr;
}

bool exists(const WCHAR* path) {
    const std::vector<WCHAR> form = long_path_form(path);
    // A path with no long form counts as absent.
    return !form.empty() && GetFileAttributesW(form.data()) != INVALID_FILE_ATTRIBUTES;
}

// 0, or the system's reason why the folder was not made.
DWORD create_folder(const WCHAR* folder, const WCHAR* name) {
    std::vector<WCHAR> path(kMaxPathUnits);
    if (!join(path.data(), path.size(), folder, name)) return ERROR_FILENAME_EXCED_RANGE;
    const std::vector<WCHAR> form = long_path_form(path.data());
    if (form.empty()) return ERROR_PATH_NOT_FOUND;
    return CreateDirectoryW(form.data(), nullptr) ? 0 : GetLastError();
}

DWORD move_file(const WCHAR* old_path, const WCHAR* new_path) {
    const std::vector<WCHAR> from = long_path_form(old_path), to = long_path_form(new_path);
    if (from.empty() || to.empty()) return ERROR_PATH_NOT_FOUND;
    return MoveFileW(from.data(), to.data()) ? 0 : GetLastError();
}

}  // namespace

int new_folder_default_name(const WCHAR* folder, WCHAR* name) {
    WCHAR base[MAX_PATH] = L"";
    LoadStringW(GetModuleHandleW(nullptr), IDS_NEW_FOLDER_NAME, base, MAX_PATH);
    std::vector<WCHAR> candidate(kMaxPathUnits);
    if (!join(candidate.data(), candidate.size(), folder, base)) return 0;
    for (int number = 2; exists(candidate.data()); ++number) {
        int length = std::swprintf(candidate.data(), candidate.size(), L"%ls%ls(%d)", folder, base, number);
        if (length < 0 || std::size_t(length) >= candidate.size()) return 0;
    }
    // Only the part after folder is copied out, giving the bare name.
    return wide_copy(candidate.data() + wide_length(folder), name, MAX_PATH);
}

int new_folder_dialog(HWND owner, const WCHAR* folder_path, int x, int y) {
    std::vector<WCHAR> folder(kMaxPathUnits);
    // Joining an empty name gives the folder with the trailing backslash that the name helpers
    // append to.
    if (!wide_path_join(folder_path, L"", folder.data(), folder.size())) return 0;
    NameDialog data{IDC_NEW_FOLDER_NAME, L"", x, y, {}};
    if (!new_folder_default_name(folder.data(), data.text)) return 0;
    // Captures folder by reference: the dialog is modal, so it ends before this frame does.
    data.apply = [&](HWND dialog, const WCHAR* name) {
        const DWORD error = create_folder(folder.data(), name);
        if (error) report_failure(dialog, IDS_NEW_FOLDER_FAILED, name, error);
        return error ? 0 : 1;
    };
    return ask_name(owner, IDD_NEW_FOLDER, data);
}

int rename_paths(const WCHAR* folder_path, const WCHAR* display_name, const WCHAR* file_name,
                 const WCHAR* typed_name, WCHAR* old_path, WCHAR* new_path, std::size_t units) {
    std::vector<WCHAR> folder(kMaxPathUnits);
    if (!wide_path_join(folder_path, L"", folder.data(), folder.size())) return 0;
    // An empty or missing file name falls back to the display name as the name on disk.
    const WCHAR* on_disk = file_name && file_name[0] ? file_name : display_name;
    WCHAR name[MAX_PATH];
    if (!wide_copy(typed_name, name, MAX_PATH)) return 0;
    const WCHAR* extension = extension_of(on_disk);
    const std::size_t shown = wide_length(display_name);
    // Hidden only when the names differ and the display name is exactly the file name up to its
    // last dot: report.txt shown as report (6 units, dot at offset 6) turns typed memo into
    // memo.txt, while shown report.txt leaves memo as typed.
    if (extension && std::wcscmp(display_name, on_disk) != 0 && shown == std::size_t(extension - 1 - on_disk) &&
        std::wcsncmp(display_name, on_disk, shown) == 0) {
        // The extension was hidden: it stays.
        int length = std::swprintf(name, MAX_PATH, L"%ls.%ls", typed_name, extension);
        if (length < 0 || length >= MAX_PATH) return 0;
    }
    return join(old_path, units, folder.data(), on_disk) && join(new_path, units, folder.data(), name);
}

int rename_dialog(HWND owner, const WCHAR* item_path, const WCHAR* display_name, int x, int y) {
    const WCHAR* name = wide_path_file_name(item_path);
    if (!name || !*name || !display_name) return 0;
    // item_path is copied with its terminator and cut at its last separator in place, leaving the
    // folder.
    std::vector<WCHAR> folder(item_path, item_path + wide_length(item_path) + 1);
    const std::wstring file_name(name);
    NameDialog data{IDC_RENAME_NAME, L"", x, y, {}};
    if (!wide_copy(display_name, data.text, MAX_PATH) || !wide_path_cut_last(folder.data())) return 0;
    const std::wstring shown(data.text);
    data.apply = [&](HWND dialog, const WCHAR* typed) {
        std::vector<WCHAR> old_path(kMaxPathUnits), new_path(kMaxPathUnits);
        // Stays at this error when the paths cannot be built, so an overlong name is reported as
        // too long and never reaches the move.
        DWORD error = ERROR_FILENAME_EXCED_RANGE;
        if (rename_paths(folder.data(), shown.c_str(), file_name.c_str(), typed, old_path.data(), new_path.data(),
                         kMaxPathUnits))
            error = move_file(old_path.data(), new_path.data());
        // The failure names the item as it was shown, not the typed name.
        if (error) report_failure(dialog, IDS_RENAME_FAILED, shown.c_str(), error);
        return error ? 0 : 1;
    };
    return ask_name(owner, IDD_RENAME, data);
}
