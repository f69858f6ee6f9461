#include "shell/module_dir.h"

#include "shell/path_text.h"

int module_dir(char* folder) {
    folder[0] = 0;
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), folder, MAX_PATH);
    // A full buffer means a cut path (older systems do not even terminate it).
    if (length == 0 || length >= MAX_PATH) {
        folder[0] = 0;
        return 0;
    }
    path_cut_last(folder);
    return 1;
}
