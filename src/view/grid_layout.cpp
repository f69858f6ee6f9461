/*
 * Does the grid arithmetic in 64-bit integers and narrows to int only after a range check.
 * grid_cell_size validates the settings, and grid_cell_metrics scales the same parts to a
 * display's dpi. grid_for_client fits whole cells into a client area. The remaining functions map
 * between 1-based item indices, grid positions, scroll rows and key movements on the resulting
 * Grid. None of them holds state; the caller passes in the top row each time.
 */
#include "view/grid_layout.h"

#include <cstdint>

namespace {

// Both ends inclusive.
bool within(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

}  // namespace

int grid_cell_size(int iconSizeX, int iconSizeY, int iconSpace, int fontHeight, CellSize* cell) {
    if (!within(iconSizeX, 1, kMaxIconSide) || !within(iconSizeY, 1, kMaxIconSide)) return 0;
    if (!within(iconSpace, -kMaxIconSide, kMaxIconSide) || !within(fontHeight, -kMaxIconSide, kMaxIconSide))
        return 0;
    // A negative font height counts by its magnitude. Icons of 96 x 96, space 8 and font -12 give
    // a cell of 104 x 140 (36 + 96 + 8).
    std::int64_t textHeight = fontHeight < 0 ? -std::int64_t(fontHeight) : fontHeight;
    std::int64_t width = std::int64_t(iconSizeX) + iconSpace;
    std::int64_t height = 3 * textHeight + iconSizeY + iconSpace;
    if (!within(width, 1, kMaxCellSide) || !within(height, 1, kMaxCellSide)) return 0;
    cell->width = int(width);
    cell->height = int(height);
    return 1;
}

int grid_scaled(int logical, int dpi) {
    if (dpi < 1 || dpi > kMaxDpi) dpi = kLogicalDpi;
    std::int64_t product = std::int64_t(logical) * dpi;
    std::int64_t half = kLogicalDpi / 2;
    // Rounds half away from zero: 1 at 144 dpi is 1.5 and becomes 2, -1 becomes -2, and 100 at 120
    // dpi gives 125.
    std::int64_t scaled = product >= 0 ? (product + half) / kLogicalDpi : -((-product + half) / kLogicalDpi);
    // Beyond int only for values no cell takes; those stay refused.
    if (scaled > 0x7FFFFFFF || scaled < -0x7FFFFFFF) return logical < 0 ? -0x7FFFFFFF : 0x7FFFFFFF;
    return int(scaled);
}

int grid_cell_metrics(int iconSizeX, int iconSizeY, int iconSpace, int fontHeight, int dpi, CellMetrics* metrics) {
    CellSize logical{};
    if (!grid_cell_size(iconSizeX, iconSizeY, iconSpace, fontHeight, &logical)) return 0;
    CellMetrics scaled{};
    scaled.boxWidth = grid_scaled(iconSizeX, dpi);
    scaled.boxHeight = grid_scaled(iconSizeY, dpi);
    scaled.space = grid_scaled(iconSpace, dpi);
    int textHeight = grid_scaled(fontHeight, dpi);
    scaled.textHeight = textHeight < 0 ? -textHeight : textHeight;
    // Each part within 10 x its checked logical size: no overflow below.
    scaled.cell.width = scaled.boxWidth + scaled.space;
    // With 96 x 96 icons, space 8 and font -12 at 144 dpi: box 144, space 12, text 18, cell 156 x
    // 210.
    scaled.cell.height = 3 * scaled.textHeight + scaled.boxHeight + scaled.space;
    if (scaled.cell.width < 1 || scaled.cell.height < 1) return 0;
    *metrics = scaled;
    return 1;
}

Grid grid_for_client(CellSize cell, int clientWidth, int clientHeight) {
    Grid grid{1, 1, cell.width, cell.height};
    // Integer division drops a partial cell: 530 pixels across with 104-pixel cells gives 5
    // columns and a 10-pixel strip.
    if (cell.width > 0 && clientWidth > 0) grid.columns = clientWidth / cell.width;
    if (cell.height > 0 && clientHeight > 0) grid.rows = clientHeight / cell.height;
    if (grid.columns < 1) grid.columns = 1;
    if (grid.rows < 1) grid.rows = 1;
    return grid;
}

int grid_item_rows(int itemCount, int columns) {
    if (itemCount <= 0 || columns < 1) return 0;
    // Rounds up: 11 items in 5 columns need 3 rows.
    return itemCount / columns + (itemCount % columns != 0 ? 1 : 0);
}

void grid_cell_origin(const Grid& grid, int topRow, int index, int* x, int* y) {
    // Rows above topRow give a negative y. Index 7 in 5 columns at topRow 0 sits at column 1, row
    // 1.
    std::int64_t position = std::int64_t(index) - 1;
    *x = int(grid.cellWidth * (position % grid.columns));
    *y = int(grid.cellHeight * (position / grid.columns - topRow));
}

int grid_hit_test(const Grid& grid, int topRow, int x, int y) {
    if (grid.cellWidth <= 0 || grid.cellHeight <= 0) return -1;
    int column = x / grid.cellWidth;
    if (column >= grid.columns) return -1;
    // With 104 x 140 cells, 5 columns and topRow 2, the point (250, 300) is column 2, row 4,
    // position 22, item 23. The position may lie beyond the last item.
    std::int64_t position = column + std::int64_t(grid.columns) * (y / grid.cellHeight + std::int64_t(topRow));
    return within(position, -0x7FFFFFFF, 0x7FFFFFFF) ? int(position) : -1;
}

int grid_first_visible_index(const Grid& grid, int topRow) { return grid.columns * topRow + 1; }

int grid_ensure_visible_top(const Grid& grid, int topRow, int index, EnsureMode mode) {
    int row = (index - 1) / grid.columns;
    if (row < 0) return -1;
    int visible = grid.rows < 1 ? 1 : grid.rows;
    bool shown = row >= topRow && row < topRow + visible;
    switch (mode) {
    case ROW_TO_TOP:
        // Even a row that is already visible is moved to the top.
        return row == topRow ? -1 : row;
    case REVEAL_BACKWARD:
        return shown ? -1 : row;
    case REVEAL_FORWARD:
        if (shown) return -1;
        // A row below the view becomes the bottom row: with 4 visible rows, topRow 0 and row 6,
        // the top row becomes 3. A row above the view scrolls to row 0.
        return row >= topRow + visible ? row - visible + 1 : 0;
    }
    return -1;
}

int grid_move_target(const Grid& grid, MoveKind kind, int current, int itemCount) {
    std::int64_t columns = grid.columns;
    std::int64_t page = std::int64_t(grid.rows) * columns;
    std::int64_t target = -1;
    switch (kind) {
    case MOVE_RIGHT:
        target = std::int64_t(current) + 1;
        break;
    case MOVE_LEFT:
        target = std::int64_t(current) - 1;
        break;
    case MOVE_DOWN:
        target = current + columns;
        break;
    case MOVE_UP:
        // On the first row this lands on the current item itself.
        target = current - columns;
        if (target <= 0) target = target % columns + columns;
        break;
    case MOVE_PAGE_DOWN:
        target = current + page;
        break;
    case MOVE_PAGE_UP:
        target = current - page;
        // The remainder keeps the column. With 5 columns, 4 rows and current 12, the target is -8,
        // then -3 + 5 = 2, the same column on the first row.
        if (target <= 0) target = target % columns + columns;
        // Current 3 with the same page gives -17, then 3 again, which is reported as no movement.
        if (target == current) return -1;
        break;
    case MOVE_HOME:
        target = 1;
        break;
    case MOVE_END:
        target = itemCount;
        break;
    }
    // Beyond every list either way: no item there.
    if (target > 0x7FFFFFFF) return -1;
    return int(target);
}

int grid_band_touches(const Grid& grid, long long left, long long top, long long right, long long bottom, int index) {
    if (index < 1 || grid.cellWidth <= 0 || grid.cellHeight <= 0 || grid.columns <= 0) return 0;
    const long long column = (index - 1) % grid.columns;
    const long long row = (index - 1) / grid.columns;
    const long long cellLeft = column * grid.cellWidth, cellTop = row * grid.cellHeight;
    // The band's right and bottom edges are inclusive and the cell's far edges exclusive. For
    // index 7 in 5 columns of 104 x 140 cells, the cell's left edge is 104; a band ending at x 104
    // touches it and one starting at x 208 does not.
    return left < cellLeft + grid.cellWidth && right >= cellLeft && top < cellTop + grid.cellHeight &&
           bottom >= cellTop;
}
