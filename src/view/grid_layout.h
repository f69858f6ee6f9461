// The arithmetic of the file view's grid: equal cells filled row by row from
// the top left, scrolled by whole rows. Items are numbered from 1; index 0 is
// no item. The top row is the scroll position; the window code reads it from
// the scroll bar and passes it in.
#pragma once

// Settings values are taken from the INI file as they come; a cell that
// would be empty, inverted or absurdly large (and the arithmetic behind it)
// is refused here, and a view with a refused cell size shows no cells.
inline constexpr int kMaxIconSide = 4096;
inline constexpr int kMaxCellSide = 8192;

struct CellSize {
    int width;
    int height;
};

// ComputeCellSize: width = IconSizeX + IconSpace, height = 3 x |font height|
// + IconSizeY + IconSpace. 0 when refused: an icon side outside
// 1..kMaxIconSide, a space or font height beyond +-kMaxIconSide, or a cell
// side outside 1..kMaxCellSide.
int grid_cell_size(int iconSizeX, int iconSizeY, int iconSpace, int fontHeight, CellSize* cell);

// The settings hold sizes at 96 dots per inch (100 %); the view lays out
// and draws in the pixels of the display it is on, so that a thumbnail is
// made for the box shown and drawn 1:1.
inline constexpr int kLogicalDpi = 96;
// Beyond any display's scale (Windows offers up to 500 %).
inline constexpr int kMaxDpi = 10 * kLogicalDpi;

// logical x dpi / 96, rounded half away from zero; a dpi outside 1..kMaxDpi
// counts as 96.
int grid_scaled(int logical, int dpi);

// A cell's parts in a display's pixels.
struct CellMetrics {
    int boxWidth;  // the picture box, which thumbnails are made for
    int boxHeight;
    int space;       // between cells; half of it is the margin inside one
    int textHeight;  // one caption line: the scaled font's |lfHeight|
    CellSize cell;
};

// The cell grid_cell_size gives, on a display of dpi: each part scaled on
// its own and the cell their sum, so that the grid and the painting agree.
// 0 when grid_cell_size refuses the settings or the scaled cell is empty.
int grid_cell_metrics(int iconSizeX, int iconSizeY, int iconSpace, int fontHeight, int dpi, CellMetrics* metrics);

struct Grid {
    int columns;  // whole cells across, at least 1
    int rows;     // whole cells down, at least 1
    int cellWidth;
    int cellHeight;
};

// ComputeGrid for a client area of the given size; a non-positive cell side
// gives a 1 x 1 grid of that cell.
Grid grid_for_client(CellSize cell, int clientWidth, int clientHeight);

// Rows needed for count items: the scroll range's nMax.
int grid_item_rows(int itemCount, int columns);

// CellOrigin: top-left corner of the cell of a 1-based index with topRow at
// the top. Division and remainder truncate toward zero, as for index 0.
void grid_cell_origin(const Grid& grid, int topRow, int index, int* x, int* y);

// HitTest: the 0-based grid position under a client point, or -1 in the strip
// right of the last whole column. The item there is position + 1.
int grid_hit_test(const Grid& grid, int topRow, int x, int y);

// FirstVisibleIndex: the index of the item in the top-left cell.
int grid_first_visible_index(const Grid& grid, int topRow);

// EnsureVisible modes.
enum EnsureMode {
    ROW_TO_TOP = 1,
    REVEAL_BACKWARD = 3,
    REVEAL_FORWARD = 4,
};

// The top row EnsureVisible scrolls to so that the row of index shows, or -1
// when it does not scroll.
int grid_ensure_visible_top(const Grid& grid, int topRow, int index, EnsureMode mode);

// Keyboard movements of the current item.
enum MoveKind {
    MOVE_RIGHT,
    MOVE_LEFT,
    MOVE_DOWN,
    MOVE_UP,
    MOVE_PAGE_DOWN,
    MOVE_PAGE_UP,
    MOVE_HOME,
    MOVE_END,
};

// The index MoveCurrent goes to from the current index (0 when none) among
// itemCount items, or -1 when the movement does nothing by its own rule
// (PageUp that stays put). The caller still finds no item for an index that
// is negative or beyond the last; index 0 only scrolls.
int grid_move_target(const Grid& grid, MoveKind kind, int current, int itemCount);

// A rubber band in content pixels (the client's y plus the top row's offset),
// edges inclusive: whether it touches the cell of the 1-based index. The
// strip right of the last whole column holds no cells.
int grid_band_touches(const Grid& grid, long long left, long long top, long long right, long long bottom, int index);
