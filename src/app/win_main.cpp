// Korvane's entry: OLE, the main window at its saved place over the folder
// the command line or the INI names, and the one message loop of the
// process, which tries the accelerator table on the main window's messages.
#include <windows.h>
#include <ole2.h>

#include "app/command_line.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/resource_ids.h"
#include "cache/thumbnail_cache.h"
#include "settings/settings.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Without OLE the program runs on; only drag and drop fails to register.
    HRESULT ole = OleInitialize(nullptr);
    int exitCode = 0;
    if (RegisterMainWindowClass(instance)) {
        // The line in UTF-16: WinMain's own is in the code page, which
        // cannot hold every file's name.
        const StartTarget start = start_target_of(GetCommandLineW());
        load_start_settings(start);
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
            show_start_picture(start);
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
