// The selection of the file view: the set of items the item commands act
// on, beside the current item (the focus). Without Ctrl or Shift it is the
// current item alone, and no item carries a mark; the first gesture that
// makes it anything else marks the items, and a plain click or key ends
// that again. The counts are kept as marks change, so that neither a paint
// nor the status line walks the list.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <utility>
#include <vector>

#include "view/grid_layout.h"
#include "view/view_state.h"

struct FolderItem;

// 1 when item is in the selection.
int item_selected(const ViewState* state, const FolderItem* item);
// Items in the selection.
int selection_count(const ViewState* state);
// The selected items in list order (a walk: for commands, never for a paint).
std::vector<FolderItem*> selected_items(const ViewState* state);
// Copies of the ID lists (relative to the shown folder) of the selected
// items, in list order, freed with it: a modal loop (a menu, a sheet) may
// let a refresh free the items themselves. Empty when a copy cannot be had.
struct SelectionIdLists {
    std::vector<LPCITEMIDLIST> lists;
    SelectionIdLists() = default;
    SelectionIdLists(SelectionIdLists&& other) noexcept : lists(std::move(other.lists)) { other.lists.clear(); }
    SelectionIdLists(const SelectionIdLists&) = delete;
    SelectionIdLists& operator=(const SelectionIdLists&) = delete;
    ~SelectionIdLists();
};
SelectionIdLists CopySelectedIdLists(const ViewState* state);
// The listing's items are going (another folder): nothing is marked.
void selection_forget(ViewState* state);

// The selection becomes item alone (nothing for null), unmarked; the cells
// that change are repainted. Not the focus: SetCurrentItem moves that.
void SelectOnly(HWND view, FolderItem* item);
// Marks the selection as it stands, so that the focus can leave it.
void MarkSelection(HWND view);
// Ctrl+click, Ctrl+Space: item joins or leaves the selection.
void ToggleSelected(HWND view, FolderItem* item);
// Shift: the items from the anchor (the current item when there is none) to
// to, both included, replace the selection, or join it with add.
void SelectRange(HWND view, FolderItem* to, int add);
// Ctrl+A.
void SelectAll(HWND view);
// After a refresh by difference: the marks stay on the records that stayed;
// the counts (a changed file has a new size) and the anchor follow. When
// none of the set stayed, the current item is the selection again.
void SelectionAfterRefresh(HWND view);

// A rubber band: begun with add (Ctrl), it keeps what was selected; each
// step selects every cell the band (content pixels, edges inclusive)
// touches besides.
void BandBegin(HWND view, int add);
void BandSelect(HWND view, long long left, long long top, long long right, long long bottom);
void BandEnd(HWND view);
