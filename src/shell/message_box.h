// Korvane's own message boxes: a text of the string table with a name put
// in for its "%s", and after a failure the system's own reason below it.
// The one place that says what failed, so that it is said once.
#pragma once

#include <windows.h>

#include <string>

// The string table's text id, with name in place of its first "%s" (when
// name is given); empty when there is no such text.
std::wstring text_with_name(UINT id, const WCHAR* name = nullptr);
// What the system says about error (FormatMessageW), without its line end;
// empty when it has nothing to say.
std::wstring system_reason(DWORD error);

// Says that text_id (with name) failed, with the system's reason for error
// (0: none known) below it: caption "エラー", one OK button. Nothing for
// ERROR_CANCELLED: the user chose that.
void report_failure(HWND owner, UINT text_id, const WCHAR* name, DWORD error);
// Asks text_id (with name) under caption_id with OK and Cancel; style adds
// the icon and default button. 1 on OK.
int ask_ok_cancel(HWND owner, UINT text_id, const WCHAR* name, UINT caption_id, UINT style);
