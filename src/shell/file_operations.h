// What Korvane does to files on the user's behalf: delete, copy, move,
// shortcuts, running a program on files. Paths are exact UTF-16 paths;
// path lists are runs of zero-terminated paths ended by an empty one. The
// shell's file operations take only paths shorter than MAX_PATH units, and
// every path built here is held to that; a longer one is refused, never
// cut. None of these updates the view: the watcher or a refresh brings
// changes.
#pragma once

#include <windows.h>

#include <vector>

// The shell shows no errors of its own for these three: the caller says
// what failed, once. Each gives 0 on success, ERROR_CANCELLED when the user
// stopped it at one of the shell's questions, else the system's error code
// (the shell's own older codes turned into the nearest one).

// FO_DELETE without a question of the shell's own (the view asked); with
// recycle 1 to the recycle bin, where the shell asks before it destroys what
// the bin does not take after all (a full bin, a file too large).
DWORD file_delete(HWND owner, const WCHAR* paths, int recycle);
// FO_COPY / FO_MOVE into destination, which must be an existing folder; the
// shell asks its own questions (an existing name).
DWORD file_copy_to(HWND owner, const WCHAR* destination, const WCHAR* paths);
DWORD file_move_to(HWND owner, const WCHAR* destination, const WCHAR* paths);
// 1 when the recycle bin can take what is at path: a path the shell takes,
// on a fixed drive (removable, network and optical drives have no bin of
// their own) whose bin answers. Some shells, asked to recycle what the bin
// cannot take, destroy it without a word.
int recycle_bin_takes(const WCHAR* path);
// Of a path list, the positions (0 for the first) of the paths the recycle
// bin cannot take, by recycle_bin_takes with each volume asked once (the
// bin's answer may walk all it holds). Empty when it takes them all.
std::vector<int> recycle_bin_refusals(const WCHAR* paths);

// One shortcut in destination per path, named "<file name>へのショートカット.lnk",
// numbered "(2)", "(3)", ... before the suffix when the name is taken.
// The number of shortcuts written.
int shortcuts_create(const WCHAR* destination, const WCHAR* paths);
// The name shortcuts_create would give a shortcut to path in destination
// (with its trailing backslash) into name (MAX_PATH units); 0 when it would
// not fit.
int shortcut_name_for(const WCHAR* destination, const WCHAR* path, WCHAR* name);
// Writes a shortcut file; arguments and directory may be null. 1 on success.
int shortcut_create(const WCHAR* shortcut_path, const WCHAR* target, const WCHAR* arguments, const WCHAR* directory,
                    int show_command);

// The command line for a program run on the listed files: each file name
// (the text after the last backslash) in double quotes, in order, separated
// by blanks. Quoted always: a batch file's interpreter would take a bare
// name's & | < > as commands. Names that would not fit whole into
// MAX_PATH - 1 units are left out. The number of names taken.
int open_with_parameters(const WCHAR* paths, WCHAR* parameters);
// Runs program on the listed files in the folder of the first one. 0, or
// the system's reason why it could not be started.
DWORD open_with_program(HWND owner, const WCHAR* program, const WCHAR* paths);
