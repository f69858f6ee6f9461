// The about box: the modal version-information dialog.
#pragma once

#include <windows.h>

// Shows dialog IDD_ABOUT modal to owner's top-level window and returns when
// it closes: IDOK after OK or Enter, 0 after Esc or the close box.
INT_PTR ShowAboutBox(HWND owner);

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
