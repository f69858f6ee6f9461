// What Korvane does to files on the user's behalf: delete, copy, move,
// shortcuts, running a program on files. Path lists are blocks of
// zero-terminated paths ended by an empty one; every path built here is
// held to MAX_PATH - 1 characters and one that would be longer is not built.
// None of these updates the view: the watcher or a refresh brings changes.
#pragma once

#include <windows.h>

// FO_DELETE without a question of the shell's own (the view asked); with
// recycle 1 to the recycle bin. The shell's result (0 on success).
int file_delete(HWND owner, const char* paths, int recycle);
// FO_COPY / FO_MOVE into destination; the shell asks its own questions.
int file_copy_to(HWND owner, const char* destination, const char* paths);
int file_move_to(HWND owner, const char* destination, const char* paths);

// One shortcut in destination per path, named "<file name>へのショートカット.lnk",
// numbered "(2)", "(3)", ... before the suffix when the name is taken.
// The number of shortcuts written.
int shortcuts_create(const char* destination, const char* paths);
// The name shortcuts_create would give a shortcut to path in destination
// (with its trailing backslash) into name (MAX_PATH bytes); 0 when it would
// not fit.
int shortcut_name_for(const char* destination, const char* path, char* name);
// Writes a shortcut file; arguments and directory may be null. 1 on success.
int shortcut_create(const char* shortcut_path, const char* target, const char* arguments, const char* directory,
                    int show_command);

// The command line for a program run on the listed files: each file name
// (the text after the last backslash), quoted when it holds a blank, in
// order, separated by blanks. Names that would not fit whole into
// MAX_PATH - 1 characters are left out. The number of names taken.
int open_with_parameters(const char* paths, char* parameters);
// Runs program on the listed files in the folder of the first one.
void open_with_program(HWND owner, const char* program, const char* paths);
