// PathList, the form in which dropped and pasted files travel, and the
// CF_HDROP block (the DROPFILES layout) that the clipboard and drag and drop
// carry. Portable: only bytes, global blocks and text conversion.
//
// A PathList is one zero-filled GlobalAlloc block of ANSI paths, each ended
// by a zero byte, the last followed by an empty string; an empty list is a
// single zero byte. Whoever receives it last frees it with GlobalFree.
#pragma once

#include "host/win32_api.h"

// Bytes of the header before the names: pFiles, pt, fNC, fWide.
inline constexpr DWORD kDropFilesHeader = 20;

// A new movable CF_HDROP block of the list's names in order, as UTF-16
// (wide 1) or ANSI (wide 0) names. Null when the block cannot be allocated
// or a name has no UTF-16 form.
HGLOBAL BuildDropFilesAs(const char* paths, int wide);

// A new PathList of the names of a CF_HDROP block from anywhere, last name
// first. Names that do not fit MAX_PATH - 1 bytes, and UTF-16 names that the
// ANSI code page cannot represent, are left out rather than cut or guessed.
// Null when the block is not a CF_HDROP block or the list cannot be
// allocated.
HGLOBAL ReadDropFiles(HGLOBAL drop);

// 1 when a PathList holds no path (or is null).
int path_list_empty(HGLOBAL paths);
