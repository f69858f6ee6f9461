// Path pieces and small text tests on ANSI text, backslash separated. The
// scans step over double-byte characters, whose trail byte may be 0x5C.
#pragma once

#include "host/win32_api.h"

// The text after the last '.', or null when there is no dot.
const char* path_extension(const char* name);
// The text after the last '\\', or null when there is no backslash.
const char* path_file_name(const char* path);
// Ends path at its last backslash (C:\dir\sub -> C:\dir, C:\ -> C:);
// without one nothing changes.
void path_cut_last(char* path);
// Appends '\\' unless path is empty or already ends with one. 0, with path
// unchanged, when the result would not fit in MAX_PATH bytes; else 1.
int path_add_backslash(char* path);
// 1 when the extension begins with exe, com or bat in any letter case.
int is_program_name(const char* name);
// 1 for A-Z (either case), 0-9 and '@'.
int is_name_char(int character);
// Strings in a run of zero-terminated strings ended by an empty one.
int multi_string_count(const char* strings);
