// The way between the interface's code page text and the file system's
// UTF-16 names. A name that code page 932 cannot hold has no code page form:
// converted for showing it gets '?' where it cannot be held, never the
// system's best-fit look-alike, which would be another file's name.
#pragma once

#include <windows.h>

// wide in the code page into text (bytes with the terminator): 1 when every
// character is held exactly; 0, with text empty, otherwise.
int code_page_exact(const WCHAR* wide, char* text, int bytes);
// wide in the code page for showing: '?' for what it cannot hold, cut at a
// character when it would not fit. 1 when it was not cut.
int code_page_shown(const WCHAR* wide, char* text, int bytes);
// Code page text in UTF-16 (always exact); 0, with wide empty, when it
// would not fit.
int wide_from_code_page(const char* text, WCHAR* wide, int units);
// The nearest folder at or above path that the code page holds exactly, in
// text (MAX_PATH bytes), empty when there is none: a converted path could
// name another folder.
void code_page_folder(const WCHAR* path, char* text);
// Sets a window's text in UTF-16 whatever the window's own character set:
// an ANSI window would take the text through the code page.
void set_window_text_exact(HWND window, const WCHAR* text);
