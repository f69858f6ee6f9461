// The current item of the file view: the focus, which the keys move, the
// status line describes and F2 and Shift+Enter act on; and the keys that
// move it, alone or with the selection (view/view_selection.h).
#pragma once

#include <windows.h>

#include "view/grid_layout.h"
#include "view/view_state.h"

// The position of item in the view's list (1 for the first); 0 for null,
// for an item not in it, or without a listing.
int item_index(const ViewState* state, const FolderItem* item);

// Makes item current and the selection item alone, and repaints what
// changed; nothing for null or for the item already current and alone.
void SetCurrentItem(HWND view, FolderItem* item);
// Moves the focus to item and leaves the selection as it is.
void SetFocusItem(HWND view, FolderItem* item);
// The status line: for one item (or none selected) the name, size text and
// dimensions text of the current item; for several, their count and size.
void ShowItemStatus(HWND view);

// What a movement key does with the selection.
enum MoveSelection {
    MOVE_SELECTING = 0,  // the plain key: the item moved to alone
    MOVE_EXTENDING = 1,  // Shift: the range from the anchor
    MOVE_FOCUS_ONLY = 2,  // Ctrl: the focus alone moves
};
// A movement key.
void MoveCurrent(HWND view, MoveKind kind, MoveSelection selection = MOVE_SELECTING);
