// The grid on the real view: scroll range, scrolling, hit tests, keyboard
// movement and the timers.
#include "gui_fixture.h"

#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

namespace {

using ViewGrid = GuiTest;

TEST_F(ViewGrid, ClientOf420By400Gives10By4AndTheRangeCountsItemRows) {
    make_files(45);
    start();
    set_view_client(420, 400);
    Grid grid{};
    ASSERT_TRUE(ComputeGrid(view, &grid));
    EXPECT_EQ(grid.columns, 10);
    EXPECT_EQ(grid.rows, 4);
    SCROLLINFO info = scroll();
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 5);
    EXPECT_EQ(info.nPage, 4u);
}

TEST_F(ViewGrid, AnExactlyFullGridScrollsOneRowToAnEmptyRow) {
    make_files(40);
    start();
    set_view_client(420, 400);
    EXPECT_EQ(scroll().nMax, 4);
    SendMessageA(view, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top_row(), 1);
    EXPECT_EQ(FirstVisibleIndex(view), 11);
    SendMessageA(view, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top_row(), 1);  // clamped: the range ends there
    SendMessageA(view, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(top_row(), 0);
    // Page up at the top still asks for a row; the bar clamps it.
    SendMessageA(view, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(top_row(), 0);
}

TEST_F(ViewGrid, EmptyFolderHasTheRangeZeroAndNoCurrentItem) {
    start();
    EXPECT_EQ(state->currentItem, nullptr);
    EXPECT_EQ(scroll().nMax, 0);
    EXPECT_EQ(status_text(), "");
    command(IDM_MOVE_END);
    command(IDM_MOVE_HOME);
    command(IDM_PAGE_DOWN);
    EXPECT_EQ(state->currentItem, nullptr);
}

TEST_F(ViewGrid, HitTestsMissTheRightStripAndBelowTheLastItem) {
    make_files(13);
    start();
    set_view_client(430, 400);  // 10 columns and a 10-pixel strip
    EXPECT_EQ(item_at_point(view, 5, 5), item(1));
    EXPECT_EQ(item_at_point(view, 425, 5), nullptr);
    POINT p = cell_point(13);
    EXPECT_EQ(item_at_point(view, p.x, p.y), item(13));
    p = cell_point(14);
    EXPECT_EQ(item_at_point(view, p.x, p.y), nullptr);
    EXPECT_EQ(item_at_point(view, 5, 300), nullptr);
    // A press there changes nothing.
    command(IDM_MOVE_END);
    SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(425, 5));
    EXPECT_EQ(current_index(), 13);
}

struct MoveCase {
    int from;
    int command;
    int to;
    int top;  // the top row afterwards; -1: not checked
};

TEST_F(ViewGrid, EveryMoveRuleOn10By4With95Items) {
    make_files(95);
    start();
    set_view_client(420, 400);
    const MoveCase cases[] = {
        {5, IDM_MOVE_RIGHT, 6, 0},      {95, IDM_MOVE_RIGHT, 95, -1},   // the last item stays
        {5, IDM_MOVE_LEFT, 4, 0},       {1, IDM_MOVE_LEFT, 1, 0},
        {5, IDM_MOVE_DOWN, 15, 0},      {88, IDM_MOVE_DOWN, 88, -1},    // nothing below in the short last row
        {85, IDM_MOVE_DOWN, 95, 6},     {15, IDM_MOVE_UP, 5, 0},
        {3, IDM_MOVE_UP, 3, 0},         {5, IDM_PAGE_DOWN, 45, 4},      // row goes to the top
        {65, IDM_PAGE_DOWN, 65, -1},    // less than a page below
        {85, IDM_PAGE_UP, 45, 4},       {25, IDM_PAGE_UP, 5, 0},
        {7, IDM_PAGE_UP, 7, -1},        {50, IDM_MOVE_HOME, 1, 0},
        {1, IDM_MOVE_END, 95, 6},
    };
    for (const MoveCase& c : cases) {
        SetCurrentItem(view, item(c.from));
        command(c.command);
        EXPECT_EQ(current_index(), c.to) << "from " << c.from << " command " << c.command;
        if (c.top >= 0) {
            EXPECT_EQ(top_row(), c.top) << "from " << c.from << " command " << c.command;
        }
    }
}

TEST_F(ViewGrid, UpOnTheFirstRowAndLeftOnTheFirstItemOnlyScrollIntoView) {
    make_files(95);
    start();
    set_view_client(420, 400);
    SetCurrentItem(view, item(3));
    ScrollToRow(view, 5);
    command(IDM_MOVE_UP);
    EXPECT_EQ(current_index(), 3);
    EXPECT_EQ(top_row(), 0);
    SetCurrentItem(view, item(1));
    ScrollToRow(view, 5);
    command(IDM_MOVE_LEFT);
    EXPECT_EQ(current_index(), 1);
    EXPECT_EQ(top_row(), 0);
}

TEST_F(ViewGrid, RightFromAboveTheShownRowsJumpsToTheFirstRow) {
    make_files(95);
    start();
    set_view_client(420, 400);
    SetCurrentItem(view, item(25));
    ScrollToRow(view, 5);
    command(IDM_MOVE_RIGHT);
    EXPECT_EQ(current_index(), 26);
    EXPECT_EQ(top_row(), 0);  // the grid's first row, not the item's
    // Left from below the shown rows puts the item's row at the top.
    SetCurrentItem(view, item(66));
    ScrollToRow(view, 0);
    command(IDM_MOVE_LEFT);
    EXPECT_EQ(current_index(), 65);
    EXPECT_EQ(top_row(), 6);
}

TEST_F(ViewGrid, WithoutACurrentItemTheKeysStartFromTheTable) {
    make_files(95);
    start();
    set_view_client(420, 400);
    const std::pair<int, int> cases[] = {
        {IDM_MOVE_RIGHT, 1}, {IDM_MOVE_HOME, 1},      {IDM_MOVE_DOWN, 10}, {IDM_MOVE_UP, 10},
        {IDM_PAGE_DOWN, 40}, {IDM_PAGE_UP, 10},       {IDM_MOVE_END, 95},  {IDM_MOVE_LEFT, 0},
    };
    for (auto [id, to] : cases) {
        state->currentItem = nullptr;
        command(id);
        EXPECT_EQ(current_index(), to) << id;
    }
}

TEST_F(ViewGrid, TimersAreOneShotAndOthersAreOnlyKilled) {
    make_files(95);
    start();
    set_view_client(420, 400);
    ScrollToRow(view, 2);
    // The scroll armed the thumbnail timer; firing it kills it.
    SendMessageA(view, WM_TIMER, TIMER_THUMBNAILS, 0);
    EXPECT_FALSE(KillTimer(view, TIMER_THUMBNAILS));
    SetTimer(view, 1234, 100000, nullptr);
    SendMessageA(view, WM_TIMER, 1234, 0);
    EXPECT_FALSE(KillTimer(view, 1234));
    EXPECT_EQ(top_row(), 2);
    // The auto-scroll timers scroll one row and disarm.
    state->autoScrollArmed = 1;
    SendMessageA(view, WM_TIMER, TIMER_AUTOSCROLL_DOWN, 0);
    EXPECT_EQ(top_row(), 3);
    EXPECT_EQ(state->autoScrollArmed, 0);
    SendMessageA(view, WM_TIMER, TIMER_AUTOSCROLL_UP, 0);
    SendMessageA(view, WM_TIMER, TIMER_AUTOSCROLL_UP, 0);
    EXPECT_EQ(top_row(), 1);
    // Scrolling re-arms the thumbnail timer; a scroll to the same row does not.
    EXPECT_TRUE(KillTimer(view, TIMER_THUMBNAILS));
    ScrollToRow(view, 1);
    EXPECT_FALSE(KillTimer(view, TIMER_THUMBNAILS));
}

TEST_F(ViewGrid, OnlyTrackingAndLineAndPageRequestsScroll) {
    make_files(95);
    start();
    set_view_client(420, 400);
    // nTrackPos is only set while the thumb is dragged; a track request at
    // rest scrolls to the current position, which changes nothing.
    SendMessageA(view, WM_VSCROLL, SB_THUMBTRACK, 0);
    EXPECT_EQ(top_row(), 0);
    SendMessageA(view, WM_VSCROLL, SB_BOTTOM, 0);
    SendMessageA(view, WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(top_row(), 0);
}

TEST_F(ViewGrid, ResizeKeepsTheCurrentItemWhereItIs) {
    make_files(95);
    start();
    set_view_client(420, 400);
    command(IDM_MOVE_END);
    EXPECT_EQ(top_row(), 6);
    set_view_client(840, 400);  // 20 columns: 5 item rows
    EXPECT_EQ(scroll().nMax, 5);
    EXPECT_EQ(current_index(), 95);
}

}  // namespace
