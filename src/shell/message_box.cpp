/*
 * Builds message texts from the string table and the system's error messages and shows them:
 * text_with_name fills a resource text's "%s", system_reason turns an error code into a trimmed
 * sentence, and report_failure and ask_ok_cancel put both into MessageBoxW.
 */
#include "shell/message_box.h"

#include "shell/shell_resources.h"

std::wstring text_with_name(UINT id, const WCHAR* name) {
    const WCHAR* stored = nullptr;
    // The resource itself, whatever its length (not terminated there).
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&stored), 0);
    // The returned length, not a terminator, bounds the copy; a missing string gives an empty
    // text.
    std::wstring text = length > 0 && stored ? std::wstring(stored, std::size_t(length)) : std::wstring();
    const std::size_t at = text.find(L"%s");
    // Only the first "%s" is replaced, so "Cannot open %s." with name "a.txt" gives "Cannot open
    // a.txt."
    if (name && at != std::wstring::npos) text.replace(at, 2, name);
    return text;
}

std::wstring system_reason(DWORD error) {
    if (!error) return {};
    WCHAR* reason = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<LPWSTR>(&reason), 0, nullptr);
    std::wstring text = length && reason ? std::wstring(reason, length) : std::wstring();
    if (reason) LocalFree(reason);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

void report_failure(HWND owner, UINT text_id, const WCHAR* name, DWORD error) {
    if (error == ERROR_CANCELLED) return;
    std::wstring text = text_with_name(text_id, name);
    const std::wstring reason = system_reason(error);
    if (!reason.empty()) text += L"\r\n\r\n" + reason;
    MessageBoxW(owner, text.c_str(), text_with_name(IDS_ERROR).c_str(), MB_OK | MB_ICONERROR);
}

int ask_ok_cancel(HWND owner, UINT text_id, const WCHAR* name, UINT caption_id, UINT style) {
    // MessageBoxW returns the pressed button, so Cancel, closing the box or a failed call all give
    // 0.
    return MessageBoxW(owner, text_with_name(text_id, name).c_str(), text_with_name(caption_id).c_str(),
                       MB_OKCANCEL | style) == IDOK;
}
