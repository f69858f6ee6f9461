// Paths in UTF-16, the form every path handed to the file system takes:
// names that code page 932 cannot hold are paths like any other. Portable:
// only units and lengths, backslash separated.
#pragma once

#include <cstddef>
#include <vector>

#include "host/win32_api.h"

// The longest path the system takes (in units, terminator included).
inline constexpr int kMaxPathUnits = 32768;

std::size_t wide_length(const WCHAR* text);
// 1 when a and b hold the same units (both null counts as the same).
int wide_equal(const WCHAR* a, const WCHAR* b);
// The text after the last backslash, or null when there is none.
const WCHAR* wide_path_file_name(const WCHAR* path);
// Ends path at its last backslash, keeping a drive's root whole
// (C:\dir\sub -> C:\dir, C:\dir -> C:\, C:\ stays); 0 when nothing was cut.
int wide_path_cut_last(WCHAR* path);
// folder, a backslash unless folder ends in one, and name into out (units
// with the terminator). 0, with out empty, when it would not fit.
int wide_path_join(const WCHAR* folder, const WCHAR* name, WCHAR* out, std::size_t units);
// 1 for a path the file system takes: "X:\..." or "\\server\share...";
// a shell name such as "::{...}" is none.
int is_file_system_path(const WCHAR* path);
// 1 when the name's extension begins with exe, com or bat in any letter
// case: a program to run dropped files with.
int wide_is_program_name(const WCHAR* name);
// Copies text into out (units with the terminator); 0, with out empty, when
// it would not fit.
int wide_copy(const WCHAR* text, WCHAR* out, std::size_t units);
// The form in which the file system's own calls take path at any length:
// the path itself below MAX_PATH units, else its \\?\ form (\\?\C:\dir\...,
// \\?\UNC\server\share\...), which the system takes whole, without the
// MAX_PATH limit and without tidying (so only for exact paths). With its
// terminator; empty for what is no file-system path.
std::vector<WCHAR> long_path_form(const WCHAR* path);
