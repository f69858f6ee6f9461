// The folder of the running executable.
#pragma once

#include <windows.h>

// Fills folder (MAX_PATH bytes) with the executable's folder, without a
// trailing backslash; 0 and an empty text when the path does not fit.
int module_dir(char* folder);
