/*
 * Converts between UTF-16 names and ANSI code page text without best-fit substitution.
 * code_page_exact refuses any lossy form. code_page_shown puts '?' where a character cannot be
 * held and cuts at a whole character. code_page_folder shortens a path with wide_path_cut_last
 * until code_page_exact accepts what is left.
 */
#include "shell/code_page_text.h"

#include <vector>

#include "shell/sjis_text.h"
#include "shell/wide_path.h"

int code_page_exact(const WCHAR* wide, char* text, int bytes) {
    BOOL guessed = FALSE;
    // With length -1 the count includes the terminator; guessed is set when any character had to
    // be replaced by the default character.
    const int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, text, bytes, nullptr, &guessed);
    if (written > 0 && !guessed) return 1;
    if (bytes > 0) text[0] = '\0';
    return 0;
}

int code_page_shown(const WCHAR* wide, char* text, int bytes) {
    if (bytes <= 0) return 0;
    text[0] = '\0';
    // This first call only sizes the whole converted text, terminator included, so the cut below
    // can be made at a character boundary.
    const int needed = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, "?", nullptr);
    if (needed <= 0) return 0;
    std::vector<char> whole(std::size_t(needed), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, whole.data(), needed, "?", nullptr);
    // Cut before a character that would not fit whole.
    int length = 0;
    while (whole[std::size_t(length)]) {
        // A byte sjis_is_lead accepts takes two bytes unless the next byte is the terminator.
        // Example: with bytes 5 and a two-byte character at offset 3, 3 + 2 >= 5 stops the loop
        // with length 3.
        const int size = sjis_is_lead(BYTE(whole[std::size_t(length)])) && whole[std::size_t(length) + 1] ? 2 : 1;
        if (length + size >= bytes) break;
        length += size;
    }
    CopyMemory(text, whole.data(), std::size_t(length));
    text[length] = '\0';
    // 1 only when the loop reached the terminator, so nothing was cut.
    return whole[std::size_t(length)] == '\0';
}

int wide_from_code_page(const char* text, WCHAR* wide, int units) {
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, units) > 0) return 1;
    if (units > 0) wide[0] = 0;
    return 0;
}

void code_page_folder(const WCHAR* path, char* text) {
    text[0] = '\0';
    const std::size_t length = wide_length(path);
    if (!length) return;
    std::vector<WCHAR> folder(path, path + length + 1);
    do {
        // Each try either fills text or empties it, so an exhausted path leaves text empty.
        if (code_page_exact(folder.data(), text, MAX_PATH)) return;
    } while (wide_path_cut_last(folder.data()));
    text[0] = '\0';
}

void set_window_text_exact(HWND window, const WCHAR* text) {
    // The default procedure keeps a window's text in UTF-16 for both kinds
    // of window; sent to an ANSI window's own procedure it would be converted.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}
