// The current item of the file view: the one item that is both the focus
// and the selection, what the status line describes, and the keys that
// move it.
#pragma once

#include <windows.h>

#include "view/grid_layout.h"
#include "view/view_state.h"

// The position of item in the view's list (1 for the first); 0 for null,
// for an item not in it, or without a listing.
int item_index(const ViewState* state, const FolderItem* item);

// Makes item current and repaints the new and the old cell; nothing for
// null or for the item already current.
void SetCurrentItem(HWND view, FolderItem* item);
// The status line: name, size text and dimensions text of the current item.
void ShowItemStatus(HWND view);
// A movement key.
void MoveCurrent(HWND view, MoveKind kind);
