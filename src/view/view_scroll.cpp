/*
 * Turns the settings into a cell size and lays the client area out as a grid of such cells, whose
 * top row is the vertical scroll bar's position, read afresh by view_top_row on every call.
 * CellOrigin, HitTest and FirstVisibleIndex combine that grid and top row through the grid_*
 * helpers. ScrollToRow is the one place that moves the position: OnVScroll and EnsureVisible go
 * through it, so every scroll repaints the whole view and restarts the thumbnail timer.
 * UpdateScrollRange sets the range from the item count and must run again whenever the items or
 * the cell size change.
 */
#include "view/view_scroll.h"

#include <cstdint>

#include "folder/folder_listing.h"
#include "settings/font_text.h"
#include "view/view_state.h"
#include "view/window_dpi.h"

namespace {

// A SCROLLINFO with cbSize filled in, which the scroll-bar calls require, and every other field
// zero apart from the mask.
SCROLLINFO scroll_info(UINT mask) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

}  // namespace

int ComputeCellSize(const Settings& s, CellSize* cell) {
    return grid_cell_size(s.IconSizeX, s.IconSizeY, s.IconSpace, s.TextLogFont.lfHeight, cell);
}

int ComputeCellMetrics(const Settings& s, int dpi, CellMetrics* metrics) {
    return grid_cell_metrics(s.IconSizeX, s.IconSizeY, s.IconSpace, s.TextLogFont.lfHeight, dpi, metrics);
}

int ViewCellMetrics(HWND view, CellMetrics* metrics) { return ComputeCellMetrics(settings, window_dpi(view), metrics); }

int RepairUnusableSettings(Settings& s) {
    // Out of range means beyond limit either way. With a limit of 256, a value of -5 passes and
    // -300 fails; the 64-bit parameter lets every int be negated and compared without overflow.
    auto outside = [](std::int64_t value, int limit) { return value < -limit || value > limit; };
    int repaired = 0;
    if (s.IconSizeX < 1 || s.IconSizeX > kMaxIconSide || s.IconSizeY < 1 || s.IconSizeY > kMaxIconSide) {
        // The view changes both sides together: both go back.
        s.IconSizeX = s.IconSizeY = 32;
        repaired = 1;
    }
    if (outside(s.IconSpace, kMaxIconSide)) {
        s.IconSpace = 10;
        repaired = 1;
    }
    if (outside(s.TextLogFont.lfHeight, kMaxIconSide)) {
        default_font(&s.TextLogFont);
        repaired = 1;
    }
    // Each value within its range, the cell may still be too large or small.
    CellSize cell{};
    // The fallbacks come in a fixed order, spacing first, then font, then icon sizes, and each
    // later one runs only while the cell is still refused.
    if (!ComputeCellSize(s, &cell)) {
        s.IconSpace = 10;
        if (!ComputeCellSize(s, &cell)) default_font(&s.TextLogFont);
        if (!ComputeCellSize(s, &cell)) s.IconSizeX = s.IconSizeY = 32;
        repaired = 1;
    }
    return repaired;
}

int ComputeGrid(HWND view, Grid* grid) {
    *grid = Grid{1, 1, 0, 0};
    CellMetrics metrics{};
    if (!view_state_of(view) || !ViewCellMetrics(view, &metrics)) return 0;
    RECT client{};
    GetClientRect(view, &client);
    *grid = grid_for_client(metrics.cell, client.right, client.bottom);
    return 1;
}

int view_top_row(HWND view) {
    SCROLLINFO info = scroll_info(SIF_POS);
    // With no scroll bar to read, the top row is 0.
    if (!GetScrollInfo(view, SB_VERT, &info)) return 0;
    return info.nPos;
}

void CellOrigin(HWND view, int index, int* x, int* y) {
    Grid grid{};
    ComputeGrid(view, &grid);
    grid_cell_origin(grid, view_top_row(view), index, x, y);
}

int HitTest(HWND view, int x, int y) {
    Grid grid{};
    if (!ComputeGrid(view, &grid)) return -1;
    return grid_hit_test(grid, view_top_row(view), x, y);
}

int FirstVisibleIndex(HWND view) {
    Grid grid{};
    ComputeGrid(view, &grid);
    return grid_first_visible_index(grid, view_top_row(view));
}

void UpdateScrollRange(HWND view, int width, int height) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    // Either side being 0, as in a size message for a minimized window, falls back to the present
    // client rect.
    if (width == 0 || height == 0) {
        RECT client{};
        GetClientRect(view, &client);
        width = client.right;
        height = client.bottom;
    }
    CellMetrics metrics{};
    if (!ViewCellMetrics(view, &metrics)) return;
    Grid grid = grid_for_client(metrics.cell, width, height);
    // nMax is the number of item rows, so the lowest position shows one
    // empty row below the items.
    SCROLLINFO info = scroll_info(SIF_PAGE | SIF_RANGE);
    info.nMin = 0;
    // Windows allows positions up to nMax - nPage + 1. With 3 item rows and a page of 2 rows, the
    // top can reach row 2, showing item row 2 and the empty row 3.
    info.nMax = grid_item_rows(ptrlist_count(state->listing->items), grid.columns);
    info.nPage = UINT(grid.rows);
    SetScrollInfo(view, SB_VERT, &info, TRUE);
}

void ScrollToRow(HWND view, int row) {
    // Returning here leaves the thumbnail timer alone when the row stays the same.
    if (row == view_top_row(view)) return;
    // Never shifted with a scroll-window call: every new top row repaints all.
    InvalidateRect(view, nullptr, FALSE);
    SCROLLINFO info = scroll_info(SIF_POS);
    info.nPos = row;
    // SetScrollInfo clamps nPos to the range, so a page step past either end lands on the first or
    // last position.
    SetScrollInfo(view, SB_VERT, &info, TRUE);
    // The worker follows one second after the scrolling stops.
    KillTimer(view, TIMER_THUMBNAILS);
    SetTimer(view, TIMER_THUMBNAILS, 1000, nullptr);
}

void OnVScroll(HWND view, int code) {
    SCROLLINFO info = scroll_info(SIF_ALL);
    if (!GetScrollInfo(view, SB_VERT, &info)) return;
    int row = info.nPos;
    switch (code) {
    case SB_LINEUP:
        if (info.nPos <= 0) return;
        row = info.nPos - 1;
        break;
    case SB_LINEDOWN:
        // Line down only stops past nMax; SetScrollInfo clamps anything beyond the last position.
        if (info.nPos > info.nMax) return;
        row = info.nPos + 1;
        break;
    case SB_PAGEUP:
        row = info.nPos - int(info.nPage);
        break;
    case SB_PAGEDOWN:
        row = info.nPos + int(info.nPage);
        break;
    case SB_THUMBTRACK:
        row = info.nTrackPos;
        break;
    default:
        // Other codes, such as SB_THUMBPOSITION, SB_TOP and SB_ENDSCROLL, move nothing.
        return;
    }
    ScrollToRow(view, row);
}

void EnsureVisible(HWND view, int index, EnsureMode mode) {
    Grid grid{};
    ComputeGrid(view, &grid);
    int top = grid_ensure_visible_top(grid, view_top_row(view), index, mode);
    // A negative top from grid_ensure_visible_top means the row already shows, so nothing scrolls.
    if (top >= 0) ScrollToRow(view, top);
}
