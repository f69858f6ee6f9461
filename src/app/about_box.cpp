/*
 * Shows the modal about dialog from the frame's instance and closes it on OK with IDOK or on
 * Cancel with 0; any other message is left to the dialog manager.
 */
#include "app/about_box.h"

#include "app/frame.h"
#include "app/resource_ids.h"

INT_PTR ShowAboutBox(HWND owner) {
    return DialogBoxParamA(frame.instance, MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDialogProc, 0);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;  // the system focuses the OK button
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) EndDialog(dialog, IDOK);
        else if (LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
        return FALSE;
    }
    return FALSE;
}
