// The file view on a folder of 10,000 files: opening it and painting the
// first screen, scrolling a page (with its repaint), and one RepaintItem.
// Run under Wine: scripts/wine-run build/win64/bench/win/view_bench.exe [files]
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
#include "view/file_view.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_scroll.h"

#include "bench_clock.h"
#include "bench_view.h"

int main(int argc, char** argv) {
    // Without an argument the folder holds 10,000 files; a non-numeric argument gives 0 through
    // atoi.
    int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    // OLE is set up before the folder and view exist and is torn down last, after the paint
    // resources.
    OleInitialize(nullptr);
    std::string folder = make_folder("korvane-view-bench", files);

    ViewState state{};
    load_bench_settings(&state, folder.c_str());
    HWND parent = nullptr;
    HWND view = make_bench_view(DefWindowProcA, &parent);

    double start = now_ms();
    // Attaching the state is timed alone as the first open; the paint that follows is timed
    // separately as the first screen.
    AttachViewState(view, &state);
    double opened = now_ms();
    paint_now(view);
    double painted = now_ms();
    int count = ptrlist_count(state.listing->items);
    Grid grid{};
    ComputeGrid(view, &grid);
    std::printf("view_bench: %d items, %d x %d cells of %d x %d on screen\n", count, grid.columns, grid.rows,
                grid.cellWidth, grid.cellHeight);
    std::printf("first open (list, sort):          %9.2f ms\n", opened - start);
    std::printf("first screen painted (icons too): %9.2f ms\n", painted - opened);

    // Each run refreshes the same folder; the lambda's run index is unused.
    double reopen = median_ms(3, [&](int) { OpenFolder(view, {}, OPEN_REFRESH); });
    double repaint = median_ms(20, [&](int) { paint_now(view); });
    std::printf("reopen (OPEN_REFRESH), median:    %9.2f ms\n", reopen);
    std::printf("whole screen repaint, median:     %9.2f ms\n", repaint);

    // A page never shown before asks the shell for each new item's icon.
    double page = median_ms(10, [&](int) {
        // UpdateWindow paints the scrolled page at once and GdiFlush sends batched GDI calls, so
        // each time includes the drawing.
        SendMessageA(view, WM_VSCROLL, SB_PAGEDOWN, 0);
        UpdateWindow(view);
        GdiFlush();
    });
    std::printf("page down to new items, median:   %9.2f ms (top row now %d)\n", page, view_top_row(view));
    // After ten pages down, each page up covers items already shown once.
    double back = median_ms(10, [&](int) {
        SendMessageA(view, WM_VSCROLL, SB_PAGEUP, 0);
        UpdateWindow(view);
        GdiFlush();
    });
    std::printf("page up over known items, median: %9.2f ms (top row now %d)\n", back, view_top_row(view));

    // One cell composed off-screen, without the window.
    HDC screen = GetDC(view);
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is exactly one cell, so PaintCell at 0,0 fills it.
    HBITMAP target = CreateCompatibleBitmap(screen, grid.cellWidth, grid.cellHeight);
    // The earlier object is selected back before the bitmap and DC are deleted, since GDI keeps a
    // selected bitmap in use.
    HGDIOBJ previous = SelectObject(memory, target);
    // Needs the listing to hold at least two items.
    auto* sample = static_cast<FolderItem*>(ptrlist_at(state.listing->items, 1)->data);
    double cell = median_ms(200, [&](int) {
        PaintCell(memory, 0, 0, grid.cellWidth, grid.cellHeight, &state, sample);
        GdiFlush();
    });
    SelectObject(memory, previous);
    DeleteObject(target);
    DeleteDC(memory);
    ReleaseDC(view, screen);
    std::printf("one cell into a memory DC, median:%9.3f ms\n", cell);

    // Deep in the list the walk to the first visible item is the longest.
    SendMessageA(view, WM_VSCROLL, SB_THUMBTRACK, 0);
    // 1 << 20 is 1,048,576 rows, far past the last row of the grid; the printout shows where the
    // view stops.
    ScrollToRow(view, 1 << 20);
    // One paint before timing, so the median covers repeated repaints at that position.
    paint_now(view);
    double deep = median_ms(20, [&](int) { paint_now(view); });
    std::printf("repaint at the last rows, median: %9.2f ms (top row %d)\n", deep, view_top_row(view));

    // One row and one column past the first visible item: with 6 columns and first index 120, it
    // is 127.
    int index = FirstVisibleIndex(view) + grid.columns + 1;
    double one = median_ms(200, [&](int) {
        RepaintItem(view, index);
        GdiFlush();
    });
    std::printf("one RepaintItem, median:          %9.3f ms\n", one);

    // Teardown runs in reverse: view state first, then the windows, paint resources and OLE.
    DetachViewState(view);
    DestroyWindow(parent);
    FreePaintResources();
    OleUninitialize();
    return 0;
}
