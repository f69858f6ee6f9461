// What Korvane's one-line text dialogs (a new folder, a rename, a folder
// path) share: a flat OK button showing the program's OK icon, and OK and
// Cancel ending the dialog with 1 and 0.
#pragma once

#include <windows.h>

// At WM_INITDIALOG: the OK button shows the icon. The button holds it, so
// text_dialog_free_ok_icon finds it there at WM_DESTROY.
void text_dialog_set_ok_icon(HWND dialog);
void text_dialog_free_ok_icon(HWND dialog);

// At WM_COMMAND: OK copies the text of control text_id into text (units
// with the terminator) and ends the dialog with 1, Cancel ends it with 0. 1
// when the command was one of them. The dialogs are UTF-16 dialogs
// (DialogBoxParamW), so the text is the user's exactly.
int text_dialog_command(HWND dialog, WPARAM wparam, int text_id, WCHAR* text, int units);
