// The thumbnail cache under Wine: a folder of photos opened at box 128 with a
// new cache file, closed, the cache closed and opened again (as at the next
// start), and the folder opened again. Prints both opens' time to the first
// screen's thumbnails and to the whole folder, the second against the first,
// the decodes of the second open, and what the file holds a thumbnail.
//   scripts/bench-cache
//   cache_bench.exe PHOTO_FOLDER CACHE_FILE
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <string>

#include "cache/thumbnail_cache.h"
#include "folder/folder_listing.h"
#include "folder/thumbnail_worker.h"
#include "settings/settings.h"
#include "view/cell_painting.h"
#include "view/file_view.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_scroll.h"

#include "bench_clock.h"
#include "bench_view.h"

namespace {

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

template <typename Done>
void pump_until(Done done, double limit_ms = 600000) {
    const double start = now_ms();
    while (!done() && now_ms() - start < limit_ms) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(1);
    }
}

bool range_has_thumbnails(const ViewState& state, int first, int count) {
    PtrNode* node = ptrlist_at(state.listing->items, first);
    for (int i = 0; node && i < count; ++i, node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (item && !item->thumbnail.bitmap) return false;
    }
    return true;
}

struct OpenTimes {
    double listed;  // the listing alone, before the first thumbnail
    double first_screen;
    double whole;
    int pictures;
};

OpenTimes open_folder(HWND view, ViewState& state) {
    const double start = now_ms();
    AttachViewState(view, &state);
    const double listed = now_ms() - start;
    Grid grid{};
    ComputeGrid(view, &grid);
    const int screen = grid.columns * grid.rows;
    OpenTimes times{};
    times.listed = listed;
    pump_until([&] { return range_has_thumbnails(state, 1, screen); });
    times.first_screen = now_ms() - start;
    pump_until([&] { return !thumbs_running(state.worker); });
    times.whole = now_ms() - start;
    times.pictures = ptrlist_count(state.listing->items);
    return times;
}

// This thread's processor time: under a loaded machine's contention it
// tells the work from the waiting.
double thread_cpu_ms() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& t) { return double((unsigned long long)t.dwHighDateTime << 32 | t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

long long file_bytes(const WCHAR* path) {
    WIN32_FILE_ATTRIBUTE_DATA found{};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &found)) return 0;
    return (long long)found.nFileSizeHigh << 32 | found.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cache_bench PHOTO_FOLDER CACHE_FILE\n");
        return 2;
    }
    OleInitialize(nullptr);
    WCHAR cache_file[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, argv[2], -1, cache_file, MAX_PATH);
    ViewState state{};
    load_bench_settings(&state, argv[1]);
    settings.IconSizeX = settings.IconSizeY = 128;
    HWND parent = nullptr;
    HWND view = make_bench_view(parent_proc, &parent);

    thumbnail_cache = thumbnail_cache_open({cache_file}, std::uint64_t(256) << 20);
    const OpenTimes first = open_folder(view, state);
    DetachViewState(view);
    // As at the next start: everything written, the file opened afresh.
    const double close_start = now_ms();
    thumbnail_cache_close(thumbnail_cache);
    const double close_ms = now_ms() - close_start;
    // A next start comes a while after the last close: the system's write-back
    // of what the close wrote would otherwise stall the second listing.
    Sleep(3000);
    thumbnail_cache = thumbnail_cache_open({cache_file}, std::uint64_t(256) << 20);
    load_bench_settings(&state, argv[1]);
    settings.IconSizeX = settings.IconSizeY = 128;
    const OpenTimes second = open_folder(view, state);
    const ThumbnailCacheCounts counts = thumbnail_cache_counts(thumbnail_cache);
    // The cache's share of that: every look-up once more, alone.
    double look_up_ms = 0, look_up_cpu_ms = 0;
    int looked_up = 0;
    {
        const double start = now_ms();
        const double cpu_start = thread_cpu_ms();
        for (PtrNode* node = state.listing->items; node; node = node->next) {
            auto* item = static_cast<FolderItem*>(node->data);
            if (!item || !item->path) continue;
            WIN32_FILE_ATTRIBUTE_DATA found{};
            if (!GetFileAttributesExW(item->path, GetFileExInfoStandard, &found)) continue;
            const ThumbnailKey key{item->path, std::uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow,
                                   std::uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32 |
                                       found.ftLastWriteTime.dwLowDateTime,
                                   128, 128, 1};
            ThumbnailResult result{};
            if (thumbnail_cache_look_up(thumbnail_cache, key, &result)) {
                DeleteObject(result.bitmap);
                ++looked_up;
            }
        }
        look_up_ms = now_ms() - start;
        look_up_cpu_ms = thread_cpu_ms() - cpu_start;
    }
    DetachViewState(view);
    thumbnail_cache_close(thumbnail_cache);
    thumbnail_cache = nullptr;

    std::printf("cache_bench: %d pictures, box 128\n", first.pictures);
    std::printf("first open:  first screen %9.1f ms, whole folder %9.1f ms (%.2f ms a picture)\n", first.first_screen,
                first.whole, first.whole / first.pictures);
    std::printf("second open: first screen %9.1f ms, whole folder %9.1f ms (%.3f ms a picture)\n",
                second.first_screen, second.whole, second.whole / second.pictures);
    std::printf("listing alone: first open %.1f ms, second open %.1f ms\n", first.listed, second.listed);
    std::printf("second/first: first screen %.4f, whole folder %.4f\n", second.first_screen / first.first_screen,
                second.whole / first.whole);
    std::printf("second open: %lld from the cache, %lld decoded\n", counts.hits, counts.misses);
    std::printf("look-up alone (file attributes, row, unpacking, bitmap): %d in %.1f ms, %.3f ms each"
                " (processor time %.3f ms each)\n",
                looked_up, look_up_ms, looked_up ? look_up_ms / looked_up : 0.0,
                looked_up ? look_up_cpu_ms / looked_up : 0.0);
    std::printf("writing what was left at close: %.1f ms\n", close_ms);
    std::printf("cache: %lld rows, %.1f KB a thumbnail, file %.1f MB\n", counts.rows,
                counts.rows ? double(counts.bytes) / double(counts.rows) / 1024.0 : 0.0,
                double(file_bytes(cache_file)) / 1048576.0);

    DestroyWindow(parent);
    FreePaintResources();
    OleUninitialize();
    return 0;
}
