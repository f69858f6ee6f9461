#include "shell/text_dialog.h"

#include "shell/shell_resources.h"

void text_dialog_set_ok_icon(HWND dialog) {
    HANDLE icon = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_OK), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
    SendDlgItemMessageA(dialog, IDOK, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

void text_dialog_free_ok_icon(HWND dialog) {
    auto icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dialog, IDOK, BM_GETIMAGE, IMAGE_ICON, 0));
    if (icon) DestroyIcon(icon);
}

int text_dialog_command(HWND dialog, WPARAM wparam, int text_id, WCHAR* text, int units) {
    if (LOWORD(wparam) == IDOK) {
        text[0] = 0;
        GetDlgItemTextW(dialog, text_id, text, units);
        // 1 stands for the text: a pointer as the dialog's result does not
        // come back whole from every implementation (Wine cuts it to 32 bits).
        EndDialog(dialog, 1);
        return 1;
    }
    if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return 1;
    }
    return 0;
}
