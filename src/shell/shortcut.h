// Reading the target of a shortcut (.lnk) file.
#pragma once

#include <windows.h>

// Loads the shortcut file at path and gives its stored target path (not
// resolved, environment variables not expanded) in target (MAX_PATH units)
// with the target's find data. 1 when the file could be loaded, even when
// the target is empty; 0, with an empty target, otherwise.
int shortcut_read_target(const WCHAR* path, WCHAR* target, WIN32_FIND_DATAW* findData);
