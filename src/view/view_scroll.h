// The file view's grid on its window: the cell size from the settings, the
// grid of the client area, the scroll bar that holds the top row, and
// scrolling.
#pragma once

#include <windows.h>

#include "settings/settings.h"
#include "view/grid_layout.h"

// The cell size of the settings as they are, at 96 dpi; 0 when refused
// (grid_cell_size).
int ComputeCellSize(const Settings& s, CellSize* cell);
// The cell of the settings on a display of dpi; 0 when refused.
int ComputeCellMetrics(const Settings& s, int dpi, CellMetrics* metrics);
// The cell of the settings on the view's display; 0 when refused.
int ViewCellMetrics(HWND view, CellMetrics* metrics);

// Replaces sizes and a font height the grid cannot lay out (only a
// hand-edited file has them) by their defaults, so the view shows cells and
// the file heals at the next exit. 1 when anything was replaced.
int RepairUnusableSettings(Settings& s);

// The grid of the view's client area. 0 when the view has no state or the
// cell size is refused; the grid is then 1 x 1 with the cell size 0.
int ComputeGrid(HWND view, Grid* grid);

// The top row: the scroll position, read afresh each time.
int view_top_row(HWND view);

void CellOrigin(HWND view, int index, int* x, int* y);
int HitTest(HWND view, int x, int y);
int FirstVisibleIndex(HWND view);

// Sets the scroll range for a client area of width x height; 0 for either
// means the present client area.
void UpdateScrollRange(HWND view, int width, int height);
// Makes row the top row, repaints the whole client area and re-arms the
// thumbnail timer; nothing when it already is.
void ScrollToRow(HWND view, int row);
// WM_VSCROLL with its request code.
void OnVScroll(HWND view, int code);
// Scrolls so that the row of index shows, by mode.
void EnsureVisible(HWND view, int index, EnsureMode mode);
