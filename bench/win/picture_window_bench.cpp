// The picture window stepping through a folder of 12 MP photos in the real
// main window: the time from PageDown to the next picture painted when it
// was prepared ahead, the time of a jump (End, Home) to one that was not,
// beside the loader's own reduced decode and resample for the same size
// (the fitted view's, make_fitted_picture) measured here, and the peak
// private bytes the stepping adds to the grid's.
// Run under Wine: scripts/bench-viewer (or scripts/wine-run
// build/win64/bench/win/picture_window_bench.exe FOLDER [STEPS]).
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/main_window.h"
#include "app/picture_window.h"
#include "app/picture_zoom.h"
#include "folder/folder_listing.h"
#include "folder/thumbnail_worker.h"
#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"
#include "settings/settings.h"
#include "view/command_ids.h"

#include "bench_clock.h"

namespace {

void pump_for(double milliseconds) {
    const double end = now_ms() + milliseconds;
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(1);
    } while (now_ms() < end);
}

std::wstring title_of(HWND window) {
    WCHAR text[512] = L"";
    GetWindowTextW(window, text, 512);
    return text;
}

// The view's current item's name: the picture the window is to show.
std::wstring current_name() {
    const ViewState& state = viewState;
    return state.currentItem ? state.currentItem->wide_name : L"";
}

// Sends key to the picture window and waits until it draws the picture
// named then (its title starts with the name, its decode has replaced the
// thumbnail shown meanwhile, and it has painted); ms.
double key_to_picture(WPARAM key) {
    const double start = now_ms();
    SendMessageA(frame.pictureWindow, WM_KEYDOWN, key, 0);
    const std::wstring name = current_name() + L"  ";
    while (title_of(frame.pictureWindow).rfind(name, 0) != 0 || PictureWindowShowsThumbnail(frame.pictureWindow)) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
            continue;
        }
        if (now_ms() - start > 20000) return -1;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    UpdateWindow(frame.pictureWindow);
    GdiFlush();
    return now_ms() - start;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5))];
}

// The private bytes in use now. Wine reports the same figure as the peak
// (it keeps no peak of its own), so the peak is sampled.
double commit_mb() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return double(memory.PagefileUsage) / 1048576.0;
}

// A thread sampling the private bytes every millisecond, keeping the most:
// a picture's memory lives for tens of milliseconds at least.
struct PeakSampler {
    HANDLE thread = nullptr;
    volatile LONG running = 0;
    double most = 0;
};

DWORD WINAPI sample_peak(void* parameter) {
    auto* sampler = static_cast<PeakSampler*>(parameter);
    while (sampler->running) {
        sampler->most = std::max(sampler->most, commit_mb());
        Sleep(1);
    }
    return 0;
}

void sampler_start(PeakSampler* sampler) {
    sampler->most = commit_mb();
    sampler->running = 1;
    sampler->thread = CreateThread(nullptr, 0, sample_peak, sampler, 0, nullptr);
}

double sampler_stop(PeakSampler* sampler) {
    sampler->running = 0;
    if (sampler->thread) {
        WaitForSingleObject(sampler->thread, INFINITE);
        CloseHandle(sampler->thread);
    }
    return std::max(sampler->most, commit_mb());
}

// The window's largest client on the primary monitor, as it fits to.
SIZE largest_client() {
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT extra{0, 0, 0, 0};
    AdjustWindowRectEx(&extra, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return SIZE{(work.right - work.left) - (extra.right - extra.left),
                (work.bottom - work.top) - (extra.bottom - extra.top)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_window_bench FOLDER [STEPS]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::max(2, std::atoi(argv[2])) : 100;
    OleInitialize(nullptr);
    char ignored[MAX_PATH];
    settings_load_from("Z:\\nonexistent\\Korvane.ini", ignored, &viewState.specialFolder, &window_placement);
    settings.CheckFolder = 0;
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, viewState.folderPath, MAX_PATH);
    viewState.specialFolder = -1;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterMainWindowClass(instance);
    HWND main = CreateMainWindow(instance, window_placement);
    if (!main) return 1;
    ShowWindow(main, SW_SHOWNORMAL);
    UpdateWindow(main);
    // The grid's own work first: every thumbnail made.
    while (thumbs_running(viewState.worker)) pump_for(20);
    pump_for(200);
    const double grid_own = commit_mb();
    const int count = ptrlist_count(viewState.listing->items);

    const FolderItem* first = static_cast<const FolderItem*>(ptrlist_at(viewState.listing->items, 1)->data);
    const SIZE client = largest_client();
    const FittedSize fitted = fitted_size(int(first->thumbnail.width), int(first->thumbnail.height), client.cx, client.cy);
    const int side = std::max(fitted.width, fitted.height);

    // The window on the first photo.
    SendMessageA(main, WM_COMMAND, IDM_MOVE_HOME, 0);
    SendMessageA(main, WM_COMMAND, IDM_VIEW_PICTURE, 0);
    while (!IsWindow(frame.pictureWindow) || title_of(frame.pictureWindow).rfind(current_name() + L"  ", 0) != 0)
        pump_for(5);
    RECT shown{};
    GetClientRect(frame.pictureWindow, &shown);

    // Stepping on as a user does, a moment on each picture: the next one is
    // prepared meanwhile.
    std::vector<double> prepared;
    PeakSampler stepping{};
    sampler_start(&stepping);
    for (int i = 1; i < std::min(steps, count); ++i) {
        pump_for(400);
        prepared.push_back(key_to_picture(VK_NEXT));
    }
    const double stepping_peak = sampler_stop(&stepping);
    // Jumps to the far end and back: nothing prepared there. Each beside
    // the loader alone on this thread, for the same photo and size.
    std::vector<double> jumps, loader;
    PictureScratch scratch{};
    PeakSampler jumping{};
    sampler_start(&jumping);
    // Twenty of each: a decode's own time varies by a fifth from one to the
    // next on a shared machine, and the medians must see past that.
    for (int i = 0; i < 20; ++i) {
        pump_for(400);
        jumps.push_back(key_to_picture(i % 2 ? VK_HOME : VK_END));
        pump_for(400);
        const FolderItem* item = viewState.currentItem;
        ThumbnailResult result{};
        const double start = now_ms();
        make_fitted_picture(item->path, side, side, &result, nullptr, &scratch, 1);
        loader.push_back(now_ms() - start);
        if (result.bitmap) DeleteObject(result.bitmap);
    }
    const double jumping_peak = sampler_stop(&jumping);
    picture_scratch_free(&scratch);
    const double loader_median = percentile(loader, 0.5), jump_median = percentile(jumps, 0.5);
    // A fitted picture's worth: its pixels at the screen's 32 bits. The
    // window keeps them at 24.
    const double fitted_mb = 3.0 * fitted.width * fitted.height * 4 / 1048576.0;
    const double kept_mb = 3.0 * double((std::size_t(fitted.width) * 3 + 3) / 4 * 4) * fitted.height / 1048576.0;
    std::printf("photos %d of %ldx%ld, window client %ldx%ld, fitted %dx%d\n", count, first->thumbnail.width,
                first->thumbnail.height, shown.right, shown.bottom, fitted.width, fitted.height);
    std::printf("next picture, prepared: p50 %.1f ms, p95 %.1f ms, max %.1f ms over %zu steps\n",
                percentile(prepared, 0.5), percentile(prepared, 0.95), percentile(prepared, 1.0), prepared.size());
    std::printf("jump (End/Home), not prepared: median %.1f ms; loader's reduced decode + resample: median %.1f ms;"
                " ratio %.2f\n",
                jump_median, loader_median, loader_median > 0 ? jump_median / loader_median : 0.0);
    std::printf("private bytes: grid %.1f MB, peak while stepping %.1f MB, added %.1f MB; three fitted pictures %.1f MB"
                " (%.1f MB as kept, at 24 bits); ratio %.2f\n",
                grid_own, stepping_peak, stepping_peak - grid_own, fitted_mb, kept_mb,
                fitted_mb > 0 ? (stepping_peak - grid_own) / fitted_mb : 0.0);
    std::printf("peak while jumping (the loader's own decodes beside included): added %.1f MB, ratio %.2f\n",
                jumping_peak - grid_own, fitted_mb > 0 ? (jumping_peak - grid_own) / fitted_mb : 0.0);
    DestroyWindow(main);
    OleUninitialize();
    return 0;
}
