// Korvane's entry: OLE, the main window at its saved place, and the one
// message loop of the process, which tries the accelerator table on every
// message of the thread.
#include <windows.h>
#include <ole2.h>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "cache/thumbnail_cache.h"
#include "settings/settings.h"
#include "shell/code_page_text.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Without OLE the program runs on; only drag and drop fails to register.
    HRESULT ole = OleInitialize(nullptr);
    int exitCode = 0;
    if (RegisterMainWindowClass(instance)) {
        char folder[MAX_PATH];
        settings_load(folder, &viewState.specialFolder, &window_placement);
        wide_from_code_page(folder, viewState.folderPath, kMaxPathUnits);
        if (settings.cache.Use) {
            const int megabytes = settings.cache.MaxMB < 1 ? 1 : settings.cache.MaxMB;
            thumbnail_cache = thumbnail_cache_open(thumbnail_cache_places(), std::uint64_t(megabytes) << 20);
        }
        HWND mainWindow = CreateMainWindow(instance, window_placement);
        if (mainWindow) {
            ApplyWindowPlacement(mainWindow, &window_placement);
            // The saved show state, not the one given to WinMain.
            ShowWindow(mainWindow, int(window_placement.showCmd));
            UpdateWindow(mainWindow);
            HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
            MSG message{};
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchThreadMessage(mainWindow, accelerators, &message);
            exitCode = int(message.wParam);
        }
        // The view has stopped its worker: what it stored is written now.
        thumbnail_cache_close(thumbnail_cache);
        thumbnail_cache = nullptr;
    }
    if (SUCCEEDED(ole)) OleUninitialize();
    return exitCode;
}
