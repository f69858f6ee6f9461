// The file view the window benchmarks measure: default settings (no INI, no
// folder watching) and a 1024 x 768 view in a parent window of its own.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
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

// Median of several runs of one measured step.
template <typename Step>
inline double median_ms(int runs, Step step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        step(i);
        times.push_back(now_ms() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A folder of files plain data in the temp folder, named for the bench:
// made once, kept for the next run.
inline std::string make_folder(const char* name_of_bench, int files) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + name_of_bench;
    CreateDirectoryA(folder.c_str(), nullptr);
    char name[MAX_PATH];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "%s\\f%05d.dat", folder.c_str(), i);
        if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) continue;
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        DWORD written = 0;
        WriteFile(file, name, DWORD(1 + i % 200), &written, nullptr);
        CloseHandle(file);
    }
    return folder;
}

// Paints the whole view now.
inline void paint_now(HWND view) {
    InvalidateRect(view, nullptr, FALSE);
    UpdateWindow(view);
    GdiFlush();
}
