// The file view the window benchmarks measure: default settings (no INI, no
// folder watching) and a 1024 x 768 view in a parent window of its own.
#pragma once

#include <windows.h>

#include "settings/settings.h"
#include "view/cell_painting.h"
#include "view/file_view.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

// The settings as on a first start, showing folder.
inline void load_bench_settings(ViewState* state, const char* folder) {
    WINDOWPLACEMENT placement{};
    char ignored[MAX_PATH];
    settings_load_from("Z:\\nonexistent\\Korvane.ini", ignored, &state->specialFolder, &placement);
    settings.CheckFolder = 0;
    MultiByteToWideChar(CP_ACP, 0, folder, -1, state->folderPath, MAX_PATH);
    state->specialFolder = -1;
}

// The parent (handled by parent_proc) and in it the view, painted with the
// settings as they are now; the view's handle.
inline HWND make_bench_view(WNDPROC parent_proc, HWND* parent) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA parentClass{};
    parentClass.lpfnWndProc = parent_proc;
    parentClass.hInstance = instance;
    parentClass.lpszClassName = "benchparent";
    RegisterClassA(&parentClass);
    *parent = CreateWindowA("benchparent", "bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1040,
                            800, nullptr, nullptr, instance, nullptr);
    BuildPaintResources(*parent, settings);
    HWND view = CreateFileView(*parent, instance, "view");
    MoveWindow(view, 0, 0, 1024, 768, TRUE);
    return view;
}
