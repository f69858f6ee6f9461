#include "view/grid_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

Grid default_grid(int clientWidth, int clientHeight) {
    CellSize cell{};
    EXPECT_TRUE(grid_cell_size(32, 32, 10, -15, &cell));
    return grid_for_client(cell, clientWidth, clientHeight);
}

TEST(GridLayout, DefaultCellIs42By87AndAnyFontSignCounts) {
    CellSize cell{};
    ASSERT_TRUE(grid_cell_size(32, 32, 10, -15, &cell));
    EXPECT_EQ(cell.width, 42);
    EXPECT_EQ(cell.height, 87);
    ASSERT_TRUE(grid_cell_size(32, 32, 10, 15, &cell));
    EXPECT_EQ(cell.height, 87);
}

TEST(GridLayout, OddSettingsRefuseTheCell) {
    struct Case {
        int x, y, space, font;
    };
    const Case refused[] = {
        {0, 32, 10, -15},       {32, 0, 10, -15},          {-5, 32, 10, -15},  {32, 32, -32, -15},
        {32, 32, -100, -15},    {5000, 32, 10, -15},        {32, INT_MAX, 10, -15}, {32, 32, INT_MAX, -15},
        {32, 32, 10, INT_MIN},  {4096, 4096, 4096, 4096},
    };
    for (const Case& c : refused) {
        CellSize cell{-1, -1};
        EXPECT_FALSE(grid_cell_size(c.x, c.y, c.space, c.font, &cell)) << c.x << " " << c.y << " " << c.space;
        EXPECT_EQ(cell.width, -1);
    }
    CellSize cell{};
    EXPECT_TRUE(grid_cell_size(1, 1, 0, 0, &cell));
    EXPECT_TRUE(grid_cell_size(32, 32, -31, 0, &cell));
    EXPECT_EQ(cell.width, 1);
}

TEST(GridLayout, ScaledDisplaysScaleEachPartAndTheCellIsTheirSum) {
    struct Case {
        int dpi;
        CellMetrics expected;  // box, space, caption line, cell
    };
    const Case cases[] = {
        {96, {32, 32, 10, 15, {42, 87}}},
        // Halves round away from zero: 15 x 1.5 = 22.5 gives 23.
        {144, {48, 48, 15, 23, {63, 132}}},
        {192, {64, 64, 20, 30, {84, 174}}},
        {120, {40, 40, 13, 19, {53, 110}}},
        // No display answers so: the settings as they are.
        {0, {32, 32, 10, 15, {42, 87}}},
        {-192, {32, 32, 10, 15, {42, 87}}},
        {100000, {32, 32, 10, 15, {42, 87}}},
    };
    for (const Case& c : cases) {
        CellMetrics m{};
        ASSERT_TRUE(grid_cell_metrics(32, 32, 10, -15, c.dpi, &m)) << c.dpi;
        const CellMetrics& e = c.expected;
        EXPECT_EQ(m.boxWidth, e.boxWidth) << c.dpi;
        EXPECT_EQ(m.boxHeight, e.boxHeight) << c.dpi;
        EXPECT_EQ(m.space, e.space) << c.dpi;
        EXPECT_EQ(m.textHeight, e.textHeight) << c.dpi;
        EXPECT_EQ(m.cell.width, e.cell.width) << c.dpi;
        EXPECT_EQ(m.cell.height, e.cell.height) << c.dpi;
    }
    EXPECT_EQ(grid_scaled(-1, 144), -2);
    EXPECT_EQ(grid_scaled(1, 144), 2);
    EXPECT_EQ(grid_scaled(4096, kMaxDpi), 40960);
}

TEST(GridLayout, SettingsRefusedAt96AreRefusedAtEveryScale) {
    CellMetrics m{-1, -1, -1, -1, {-1, -1}};
    EXPECT_FALSE(grid_cell_metrics(0, 32, 10, -15, 192, &m));
    EXPECT_FALSE(grid_cell_metrics(32, 32, -32, -15, 144, &m));
    EXPECT_EQ(m.boxWidth, -1);
    // The largest box the settings take is shown at any scale, and a
    // negative space that leaves one pixel still leaves one.
    ASSERT_TRUE(grid_cell_metrics(kMaxIconSide, kMaxIconSide, 10, -15, kMaxDpi, &m));
    EXPECT_EQ(m.boxWidth, 40960);
    ASSERT_TRUE(grid_cell_metrics(32, 32, -31, 0, 144, &m));
    EXPECT_EQ(m.cell.width, 1);
}

TEST(GridLayout, ClientOf420By400Has10ColumnsAnd4Rows) {
    Grid grid = default_grid(420, 400);
    EXPECT_EQ(grid.columns, 10);
    EXPECT_EQ(grid.rows, 4);
}

TEST(GridLayout, TinyOrEmptyClientStillHasOneCell) {
    for (auto [w, h] : {std::pair{30, 50}, std::pair{0, 0}, std::pair{-10, -10}}) {
        Grid grid = default_grid(w, h);
        EXPECT_EQ(grid.columns, 1);
        EXPECT_EQ(grid.rows, 1);
    }
}

TEST(GridLayout, ItemRowsCountAPartialRow) {
    EXPECT_EQ(grid_item_rows(0, 5), 0);
    EXPECT_EQ(grid_item_rows(15, 5), 3);  // exactly full: the range still scrolls one row
    EXPECT_EQ(grid_item_rows(16, 5), 4);
    EXPECT_EQ(grid_item_rows(1, 10), 1);
}

TEST(GridLayout, CellOriginFollowsTheTopRow) {
    Grid grid = default_grid(420, 400);
    int x = 0, y = 0;
    grid_cell_origin(grid, 0, 1, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    grid_cell_origin(grid, 0, 13, &x, &y);
    EXPECT_EQ(x, 84);
    EXPECT_EQ(y, 87);
    grid_cell_origin(grid, 2, 13, &x, &y);
    EXPECT_EQ(y, -87);
    // Index 0 is the cell before the first: remainder and quotient truncate.
    grid_cell_origin(grid, 0, 0, &x, &y);
    EXPECT_EQ(x, -42);
    EXPECT_EQ(y, 0);
}

TEST(GridLayout, HitTestMapsPointsToPositions) {
    Grid grid = default_grid(430, 400);  // 10 columns and a 10-pixel strip at the right
    EXPECT_EQ(grid_hit_test(grid, 0, 0, 0), 0);
    EXPECT_EQ(grid_hit_test(grid, 0, 41, 86), 0);
    EXPECT_EQ(grid_hit_test(grid, 0, 43, 88), 11);
    EXPECT_EQ(grid_hit_test(grid, 2, 43, 88), 31);
    EXPECT_EQ(grid_hit_test(grid, 0, 419, 0), 9);
    EXPECT_EQ(grid_hit_test(grid, 0, 420, 0), -1);  // the strip belongs to no cell
    EXPECT_EQ(grid_hit_test(grid, 0, 429, 300), -1);
    // The partial row below the whole rows hit-tests as the next grid row.
    EXPECT_EQ(grid_hit_test(grid, 0, 0, 390), 40);
    EXPECT_EQ(grid_first_visible_index(grid, 0), 1);
    EXPECT_EQ(grid_first_visible_index(grid, 3), 31);
}

TEST(GridLayout, EnsureVisibleModes) {
    Grid grid = default_grid(420, 400);  // 10 x 4
    struct Case {
        int top, index;
        EnsureMode mode;
        int expected;
    };
    const Case cases[] = {
        {0, 5, ROW_TO_TOP, -1},       {0, 25, ROW_TO_TOP, 2},        {3, 25, ROW_TO_TOP, 2},
        {0, 35, REVEAL_BACKWARD, -1}, {0, 45, REVEAL_BACKWARD, 4},   {3, 5, REVEAL_BACKWARD, 0},
        {2, 25, REVEAL_BACKWARD, -1}, {0, 35, REVEAL_FORWARD, -1},   {0, 45, REVEAL_FORWARD, 1},
        {0, 95, REVEAL_FORWARD, 6},   {5, 75, REVEAL_FORWARD, -1},   {5, 45, REVEAL_FORWARD, 0},
        {5, 5, REVEAL_FORWARD, 0},    {1, 0, ROW_TO_TOP, 0},         {1, -3, ROW_TO_TOP, 0},
        {0, -20, ROW_TO_TOP, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_ensure_visible_top(grid, c.top, c.index, c.mode), c.expected)
            << "top " << c.top << " index " << c.index << " mode " << c.mode;
    // One column: index 0 lies in row -1 and scrolls nowhere.
    Grid single = default_grid(50, 400);
    ASSERT_EQ(single.columns, 1);
    EXPECT_EQ(grid_ensure_visible_top(single, 2, 0, REVEAL_BACKWARD), -1);
}

TEST(GridLayout, MoveTargets) {
    Grid grid = default_grid(420, 400);  // 10 x 4, a page of 40
    struct Case {
        MoveKind kind;
        int current, count, expected;
    };
    const Case cases[] = {
        {MOVE_RIGHT, 5, 100, 6},      {MOVE_RIGHT, 100, 100, 101},  // no item there: nothing
        {MOVE_LEFT, 5, 100, 4},       {MOVE_LEFT, 1, 100, 0},       // the head: scrolls only
        {MOVE_DOWN, 5, 100, 15},      {MOVE_DOWN, 95, 100, 105},
        {MOVE_UP, 15, 100, 5},        {MOVE_UP, 3, 100, 3},          // first row keeps the item
        {MOVE_UP, 10, 100, 10},       {MOVE_PAGE_DOWN, 5, 100, 45},
        {MOVE_PAGE_DOWN, 65, 100, 105}, {MOVE_PAGE_UP, 85, 100, 45},
        {MOVE_PAGE_UP, 25, 100, 5},   {MOVE_PAGE_UP, 5, 100, -1},    // already on the first row
        {MOVE_PAGE_UP, 40, 100, 10},  {MOVE_PAGE_UP, 10, 100, -1},
        {MOVE_HOME, 50, 100, 1},      {MOVE_END, 50, 100, 100},
        // No current item.
        {MOVE_RIGHT, 0, 100, 1},      {MOVE_HOME, 0, 100, 1},       {MOVE_DOWN, 0, 100, 10},
        {MOVE_UP, 0, 100, 10},        {MOVE_PAGE_DOWN, 0, 100, 40}, {MOVE_PAGE_UP, 0, 100, 10},
        {MOVE_END, 0, 100, 100},      {MOVE_LEFT, 0, 100, -1},      {MOVE_END, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid_move_target(grid, c.kind, c.current, c.count), c.expected)
            << "kind " << c.kind << " from " << c.current;
}

}  // namespace

TEST(GridLayout, ARubberBandTouchesTheCellsItMeets) {
    const Grid grid{3, 2, 40, 80};  // 3 columns of 40 x 80
    struct Case {
        long long left, top, right, bottom;
        int index;
        int touches;
    } cases[] = {
        {0, 0, 0, 0, 1, 1},        // a point in the first cell
        {39, 79, 39, 79, 1, 1},    // its last pixel
        {40, 0, 40, 0, 1, 0},      // the next column's first pixel
        {40, 0, 40, 0, 2, 1},
        {10, 70, 50, 90, 5, 1},    // across four cells: the second row's second
        {10, 70, 50, 90, 3, 0},
        {0, 160, 119, 200, 7, 1},  // the third row, below the client: content pixels
        {130, 0, 200, 500, 3, 0},  // the strip right of the last column
        {0, 0, 200, 500, 0, 0},    // index 0 is no item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(grid_band_touches(grid, c.left, c.top, c.right, c.bottom, c.index), c.touches);
    }
}
