// The system clipboard in the shell's own formats for files: CF_HDROP and
// "Preferred DropEffect". Every call opens the clipboard with no owner
// window and closes it before returning.
#pragma once

#include <windows.h>

// BuildDropFilesAs in the platform's form: UTF-16 names on NT platforms.
HGLOBAL BuildDropFiles(const WCHAR* paths);

// Puts the PathList's names and the effect (DROPEFFECT_COPY 1 after copy,
// DROPEFFECT_MOVE 2 after cut) on the clipboard, with the same items'
// "Shell IDList Array" block when one is given (taken over: the clipboard
// or this call frees it); 1 on success. On failure the clipboard stays as
// it was.
int ClipboardPutFiles(const WCHAR* paths, DWORD effect, HGLOBAL idlistArray = nullptr);
// A new PathList of the clipboard's CF_HDROP names (last first), or null
// when the clipboard is busy or holds none. The clipboard keeps its data.
HGLOBAL ClipboardGetFiles();
// The DWORD of the clipboard's "Preferred DropEffect" (DROPEFFECT_COPY 1,
// DROPEFFECT_MOVE 2), or 0 when there is none or the clipboard is busy.
DWORD ClipboardPreferredEffect();
// 1 when the clipboard was emptied, 0 when it could not be opened.
int ClipboardEmpty();
