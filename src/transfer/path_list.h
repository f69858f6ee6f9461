// PathList, the form in which dropped and pasted files travel, and the
// CF_HDROP block (the DROPFILES layout) that the clipboard and drag and drop
// carry. Portable: only units, global blocks and text conversion.
//
// A PathList is one zero-filled GlobalAlloc block of UTF-16 paths, each
// ended by a zero unit, the last followed by an empty string; an empty list
// is a single zero unit. The paths are exact: a name that code page 932
// cannot hold is taken whole, never as a look-alike. Whoever receives it
// last frees it with GlobalFree.
#pragma once

#include <cstddef>

#include "host/win32_api.h"

// Bytes of the header before the names: pFiles, pt, fNC, fWide.
inline constexpr DWORD kDropFilesHeader = 20;

// Paths in a run of zero-terminated ones ended by an empty one.
int path_list_count(const WCHAR* paths);
// Units of such a run, its final empty string included.
std::size_t path_list_units(const WCHAR* paths);
// A new PathList holding the one path; null when it cannot be had.
HGLOBAL path_list_of(const WCHAR* path);

// A new movable CF_HDROP block of the list's names in order, as UTF-16
// (wide 1) or code page (wide 0) names. Null when the block cannot be
// allocated or, for code page names, a name has no exact code page form.
HGLOBAL BuildDropFilesAs(const WCHAR* paths, int wide);

// A new PathList of the names of a CF_HDROP block from anywhere, last name
// first. Names longer than MAX_PATH - 1 units, and code page names that do
// not convert, are left out rather than cut or guessed. Null when the block
// is not a CF_HDROP block or the list cannot be allocated.
HGLOBAL ReadDropFiles(HGLOBAL drop);

// 1 when a PathList holds no path (or is null).
int path_list_empty(HGLOBAL paths);
