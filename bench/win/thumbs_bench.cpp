// The thumbnail worker under Wine on a folder of photos, box 128: time from
// opening the folder to the first screen's thumbnails and to the whole
// folder with one decoder and with one per processor, taking turns in one
// run; the time a picture from 1 to 4 decoders; the worker against
// korvane-thumbnail on the same files in the same run; the GUI's round trip
// for a posted message while every decoder runs; a jump to the middle of
// the folder, memory and thumbnails kept; leaving a folder while its large
// pictures decode (Backspace, and the worker's stop alone).
//   scripts/bench-thumbnails   (makes the folders with ImageMagick, then runs this)
//   thumbs_bench.exe PHOTO_FOLDER TOOL_EXE [SMALL_FOLDER [ROUNDS [LARGE_FOLDER]]]
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folder/folder_listing.h"
#include "folder/thumbnail_worker.h"
#include "settings/settings.h"
#include "view/cell_painting.h"
#include "view/command_ids.h"
#include "view/file_view.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_commands.h"
#include "view/view_scroll.h"

#include "bench_clock.h"
#include "bench_view.h"

namespace {

constexpr UINT kPing = WM_APP + 900;
double pinged_at = 0;
std::vector<double> round_trips;

LRESULT CALLBACK parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kPing) {
        round_trips.push_back(now_ms() - pinged_at);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Pumps until done() or the time is up; pings the parent every 5 ms meanwhile.
template <typename Done>
double pump_until(HWND parent, Done done, double limit_ms = 600000) {
    double start = now_ms();
    while (!done() && now_ms() - start < limit_ms) {
        pinged_at = now_ms();
        PostMessageA(parent, kPing, 0, 0);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
    return now_ms() - start;
}

bool range_has_thumbnails(const ViewState& state, int first, int count) {
    PtrNode* node = ptrlist_at(state.listing->items, first);
    for (int i = 0; node && i < count; ++i, node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        // Made for the present box, not one left from the last.
        if (item && (!item->thumbnail.bitmap || item->thumbnail_box_width != settings.IconSizeX)) return false;
    }
    return true;
}

int thumbnails_kept(const ViewState& state) {
    int kept = 0;
    for (PtrNode* node = state.listing->items; node; node = node->next)
        if (node->data && static_cast<FolderItem*>(node->data)->thumbnail.bitmap) ++kept;
    return kept;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double tool_ms(const char* tool, const char* folder, int jobs) {
    // The tool takes file names, not patterns: list them.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder) + "\\*.jpg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    std::vector<std::string> names;
    do names.push_back(std::string(folder) + "\\" + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    // Batches keep each command line short; each batch of 200 files keeps
    // every decoder busy.
    double total = 0;
    for (size_t at = 0; at < names.size(); at += 200) {
        std::string line = std::string("\"") + tool + "\" --box 128x128 -j " + std::to_string(jobs);
        for (size_t i = at; i < std::min(names.size(), at + 200); ++i) line += " \"" + names[i] + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        PROCESS_INFORMATION process{};
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        double start = now_ms();
        if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 0;
        WaitForSingleObject(process.hProcess, INFINITE);
        total += now_ms() - start;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return total;
}

void print_memory(const char* what, const ViewState& state) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
    // Wine reports neither private bytes nor GDI objects; the peak commit and
    // the thumbnails kept stand in for them there.
    std::printf("%s: private %.1f MB, peak commit %.1f MB, GDI objects %lu, thumbnails kept %d of %d\n", what,
                double(memory.PrivateUsage) / 1048576.0, double(memory.PeakPagefileUsage) / 1048576.0,
                GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), thumbnails_kept(state),
                ptrlist_count(state.listing->items));
}

// One opening of the folder with `decoders` decoders: the times to the
// first screen's thumbnails and to the whole folder, and the processor time
// the process took meanwhile (on a machine others share, the wall clock
// also says how much of it they left).
struct Pass {
    double opened;  // the folder listed, the run started
    double first;
    double whole;
    double processor;
};

double processor_ms() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    auto ms = [](const FILETIME& t) { return double((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4; };
    return ms(kernel) + ms(user);
}

Pass open_pass(HWND view, HWND parent, ViewState& state, int decoders, int screen) {
    DetachViewState(view);
    settings.thumbnail.Threads = decoders;
    const double start = now_ms(), start_processor = processor_ms();
    AttachViewState(view, &state);
    const double opened = now_ms() - start;
    pump_until(parent, [&] { return range_has_thumbnails(state, 1, screen); });
    const double first = now_ms() - start;
    pump_until(parent, [&] { return !thumbs_running(state.worker); });
    return {opened, first, now_ms() - start, processor_ms() - start_processor};
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// A second in a folder of large pictures (their decoders busy), then
// Backspace: the time the command takes to show the folder above, and the
// time the worker's stop alone takes; the peer is Backspace once every
// picture there is done.
void leave_while_decoding(HWND view, HWND parent, ViewState& state, const char* folder, int rounds) {
    WCHAR large[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, folder, -1, large, MAX_PATH);
    settings.thumbnail.Threads = 0;
    std::vector<double> backspace, stop, idle;
    for (int round = 1; round <= rounds; ++round) {
        OpenFolder(view, {.path = large}, OPEN_BY_PATH);
        pump_until(parent, [] { return false; }, 1000);
        const bool decoding = thumbs_running(state.worker);
        double start = now_ms();
        OnCommand(view, IDM_GO_UP);
        backspace.push_back(now_ms() - start);
        const bool left = lstrcmpiW(state.folderPath, large) != 0;
        pump_until(parent, [&] { return !thumbs_running(state.worker); });

        OpenFolder(view, {.path = large}, OPEN_BY_PATH);
        pump_until(parent, [] { return false; }, 1000);
        start = now_ms();
        thumbs_stop(state.worker);
        stop.push_back(now_ms() - start);
        std::printf("round %d, a second into the large pictures (%s): Backspace %8.1f ms (%s), thumbs_stop %8.1f ms\n",
                    round, decoding ? "decoding" : "done already", backspace.back(),
                    left ? "folder left" : "folder NOT left", stop.back());
        OpenFolder(view, {.path = large}, OPEN_BY_PATH);
        pump_until(parent, [&] { return !thumbs_running(state.worker); });
        pump_until(parent, [] { return false; }, 200);
        start = now_ms();
        OnCommand(view, IDM_GO_UP);
        idle.push_back(now_ms() - start);
        std::printf("  Backspace with every picture done: %8.1f ms\n", idle.back());
        pump_until(parent, [&] { return !thumbs_running(state.worker); });
    }
    std::printf("leaving the large pictures, medians: Backspace %.1f ms, thumbs_stop %.1f ms; Backspace with the "
                "pictures done %.1f ms, while decoding/done %.3f\n",
                median(backspace), median(stop), median(idle), median(backspace) / median(idle));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: thumbs_bench PHOTO_FOLDER TOOL_EXE [SMALL_FOLDER [ROUNDS]]\n");
        return 2;
    }
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    OleInitialize(nullptr);
    ViewState state{};
    load_bench_settings(&state, argv[1]);
    settings.IconSizeX = settings.IconSizeY = 128;
    HWND parent = nullptr;
    HWND view = make_bench_view(parent_proc, &parent);
    const int all = thumbs_decoder_count(0);

    AttachViewState(view, &state);
    Grid grid{};
    ComputeGrid(view, &grid);
    const int screen = grid.columns * grid.rows;
    const int count = ptrlist_count(state.listing->items);
    std::printf("thumbs_bench: %d pictures, %d cells on screen, %d decoders for all processors\n", count, screen, all);
    pump_until(parent, [&] { return !thumbs_running(state.worker); });  // the files in the system's cache

    // One decoder and all of them by turns, so that whatever else the
    // machine does falls on both alike.
    std::vector<double> first_one, whole_one, first_all, whole_all;
    for (int round = 1; round <= rounds; ++round) {
        for (int decoders : {1, all}) {
            if (decoders == all) round_trips.clear();
            const Pass pass = open_pass(view, parent, state, decoders, screen);
            (decoders == 1 ? first_one : first_all).push_back(pass.first);
            (decoders == 1 ? whole_one : whole_all).push_back(pass.whole);
            std::printf("round %d, %d decoder%s: listed %6.1f ms, first screen %8.1f ms, whole folder %8.1f ms "
                        "(%.2f ms a picture, processor %.2f ms a picture)\n",
                        round, decoders, decoders == 1 ? " " : "s", pass.opened, pass.first, pass.whole,
                        pass.whole / count, pass.processor / count);
            if (decoders == all) {
                std::printf("  posted message round trip: median %.2f ms, p99 %.2f ms, max %.2f ms (%zu)\n",
                            percentile(round_trips, 0.5), percentile(round_trips, 0.99), percentile(round_trips, 1.0),
                            round_trips.size());
            }
        }
    }
    std::printf("medians, %d decoders against 1: first screen %.1f / %.1f ms = %.3f, whole folder %.1f / %.1f ms = %.3f\n",
                all, median(first_all), median(first_one), median(first_all) / median(first_one), median(whole_all),
                median(whole_one), median(whole_all) / median(whole_one));

    // The time a picture by the number of decoders, each against one.
    std::vector<double> whole_by(5, 0);
    for (int decoders = 1; decoders <= 4; ++decoders) {
        const Pass pass = open_pass(view, parent, state, decoders, screen);
        whole_by[decoders] = pass.whole;
        std::printf("%d decoder%s: whole folder %8.1f ms, %.2f ms a picture, %.3f of one decoder's time "
                    "(processor %.2f ms a picture)\n", decoders, decoders == 1 ? " " : "s", whole_by[decoders],
                    whole_by[decoders] / count, whole_by[decoders] / whole_by[1], pass.processor / count);
    }
    print_memory("after the folder", state);

    const double tool_one = tool_ms(argv[2], argv[1], 1);
    const double tool_all = tool_ms(argv[2], argv[1], all);
    std::printf("korvane-thumbnail -j 1 on the same files: %9.1f ms (%.2f ms a picture); worker with 1/tool %.3f\n",
                tool_one, tool_one / count, tool_one > 0 ? median(whole_one) / tool_one : 0.0);
    std::printf("korvane-thumbnail -j %d on the same files: %9.1f ms (%.2f ms a picture); worker with %d/tool %.3f\n",
                all, tool_all, tool_all / count, all, tool_all > 0 ? median(whole_all) / tool_all : 0.0);

    // A new box makes everything again; then a jump to the middle, whose
    // screen must come first.
    settings.thumbnail.Threads = 0;
    SetIconSize(view, 120, 120);
    ComputeGrid(view, &grid);
    ScrollToRow(view, count / grid.columns / 2);
    const int middle = FirstVisibleIndex(view);
    thumbs_stop(state.worker);
    thumbs_start(state.worker, view, middle, ThumbSourceOf(view));
    double jump_start = now_ms();
    pump_until(parent, [&] { return range_has_thumbnails(state, middle, grid.columns * grid.rows); });
    std::printf("jump to the middle: that screen's thumbnails in %.1f ms\n", now_ms() - jump_start);
    pump_until(parent, [&] { return !thumbs_running(state.worker); });

    if (argc > 5) leave_while_decoding(view, parent, state, argv[5], rounds);

    if (argc > 3) {
        WCHAR small_pictures[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, argv[3], -1, small_pictures, MAX_PATH);
        OpenFolder(view, {.path = small_pictures}, OPEN_BY_PATH);
        pump_until(parent, [&] { return !thumbs_running(state.worker); });
        print_memory("small pictures (the budget at work)", state);
    }

    DetachViewState(view);
    DestroyWindow(parent);
    FreePaintResources();
    OleUninitialize();
    return 0;
}
