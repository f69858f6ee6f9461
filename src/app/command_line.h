// Korvane's command line: a path opens it (a folder is shown; a file opens
// its folder, with the file current and in the picture window), so that
// Korvane can be the program files open with or a folder is dropped on.
// Without one, the folder the INI remembers is shown.
#pragma once

#include <windows.h>

#include <string>

struct StartTarget {
    std::wstring folder;   // exact path of the folder to show; empty: the INI's
    std::wstring picture;  // exact path of the file to show in the picture window; empty: none
};

// The target the first argument of command_line (the whole line, as
// GetCommandLineW gives it) names; empty when there is none or it names
// nothing that exists.
StartTarget start_target_of(const WCHAR* command_line);

// Loads the settings as start-up does, then makes the target's folder the
// one the view opens first, when it has one.
void load_start_settings(const StartTarget& target);

// Once the main window is up: the target's file in the picture window, the
// view's current item.
void show_start_picture(const StartTarget& target);
