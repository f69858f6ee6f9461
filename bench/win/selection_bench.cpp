// The selection over a folder of 10,000 files: Ctrl+A, a Shift range over
// the whole list, a plain click that ends a selection of all, the repaint of
// a screen of selected cells against one of plain cells, and the status
// line for a selection against the one for a single item.
// Run under Wine: scripts/wine-run build/win64/bench/win/selection_bench.exe [files]
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folder/folder_listing.h"
#include "settings/settings.h"
#include "view/cell_painting.h"
#include "view/command_ids.h"
#include "view/current_item.h"
#include "view/file_view.h"
#include "view/view_navigation.h"
#include "view/view_selection.h"

#include "bench_clock.h"
#include "bench_view.h"

namespace {

FolderItem* item_at(const ViewState& state, int index) {
    return static_cast<FolderItem*>(ptrlist_at(state.listing->items, index)->data);
}

}  // namespace

int main(int argc, char** argv) {
    int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    OleInitialize(nullptr);
    std::string folder = make_folder("korvane-selection-bench", files);

    ViewState state{};
    load_bench_settings(&state, folder.c_str());
    HWND parent = nullptr;
    HWND view = make_bench_view(DefWindowProcA, &parent);
    AttachViewState(view, &state);
    paint_now(view);
    const int count = ptrlist_count(state.listing->items);
    std::printf("selection_bench: %d items; a frame at 60 Hz is 16.67 ms\n", count);

    // Each selecting step starts from the first item alone; that reset is
    // outside the measurement. The messages the steps post (repaints) are
    // not dispatched inside it either: the paint is measured on its own.
    auto reset = [&] {
        SetCurrentItem(view, item_at(state, 1));
        paint_now(view);
    };
    const double arrow = median_ms(21, [&](int i) {
        SetCurrentItem(view, item_at(state, 1 + i % 2));
    });
    std::vector<double> all, range, plain;
    for (int run = 0; run < 21; ++run) {
        reset();
        double start = now_ms();
        SendMessageA(view, WM_COMMAND, IDM_SELECT_ALL, 0);
        all.push_back(now_ms() - start);
        start = now_ms();
        SetCurrentItem(view, item_at(state, 2));
        plain.push_back(now_ms() - start);
        reset();
        start = now_ms();
        SendMessageA(view, WM_COMMAND, IDM_EXTEND_END, 0);
        range.push_back(now_ms() - start);
    }
    for (auto* times : {&all, &range, &plain}) std::sort(times->begin(), times->end());
    std::printf("a plain move of one (baseline):    %9.3f ms\n", arrow);
    std::printf("Ctrl+A, median:                    %9.3f ms (%.1f x the plain move, %.3f of a frame)\n", all[10],
                all[10] / arrow, all[10] / 16.67);
    std::printf("Shift+End from the first, median:  %9.3f ms (%.1f x, %.3f of a frame)\n", range[10],
                range[10] / arrow, range[10] / 16.67);
    std::printf("a click ending a set of all:       %9.3f ms (%.1f x, %.3f of a frame)\n", plain[10],
                plain[10] / arrow, plain[10] / 16.67);

    reset();
    const double plainPaint = median_ms(20, [&](int) { paint_now(view); });
    SendMessageA(view, WM_COMMAND, IDM_SELECT_ALL, 0);
    const double selectedPaint = median_ms(20, [&](int) { paint_now(view); });
    std::printf("screen repaint, one selected:      %9.3f ms\n", plainPaint);
    std::printf("screen repaint, all selected:      %9.3f ms (%.2f x, %.3f of a frame)\n", selectedPaint,
                selectedPaint / plainPaint, selectedPaint / 16.67);

    const double manyStatus = median_ms(200, [&](int) { ShowItemStatus(view); });
    reset();
    const double oneStatus = median_ms(200, [&](int) { ShowItemStatus(view); });
    std::printf("status line, one item:             %9.4f ms\n", oneStatus);
    std::printf("status line, %d selected:       %9.4f ms (%.2f x)\n", count, manyStatus, manyStatus / oneStatus);

    DetachViewState(view);
    DestroyWindow(parent);
    FreePaintResources();
    OleUninitialize();
    return 0;
}
