/*
 * Keeps the selection in one of two modes. While unmarked, the selection is the current item,
 * compared by address, and no record carries ITEM_SELECTED. MarkSelection switches to marked mode
 * by marking the current item, and SelectOnly switches back by clearing every mark. In marked
 * mode, set_mark keeps selectedCount and selectedBytes in step with each mark it changes, while
 * recount rebuilds both after a refresh. A rubber band runs BandBegin, then BandSelect for each
 * move, then BandEnd, and ITEM_BAND_BASE holds what was selected before the band.
 */
#include "view/view_selection.h"

#include "folder/folder_listing.h"
#include "shell/item_id_list.h"
#include "view/cell_painting.h"
#include "view/view_scroll.h"

namespace {

// Joins the two halves into one 64-bit size: size_high 1 and size_low 0 give 4294967296 bytes.
unsigned long long item_bytes(const FolderItem* item) {
    return (static_cast<unsigned long long>(item->size_high) << 32) | item->size_low;
}

FolderItem* item_of(const PtrNode* node) { return static_cast<FolderItem*>(node->data); }

// Sets or clears the mark of item, keeping the counts; 1 when it changed.
int set_mark(ViewState* state, FolderItem* item, int selected) {
    const int was = item->selection_marks & ITEM_SELECTED;
    // Any non-zero selected means marked. An unchanged mark returns 0 before the counts are
    // touched, so marking an item twice never counts it twice.
    if (was == (selected ? ITEM_SELECTED : 0)) return 0;
    if (selected) {
        item->selection_marks |= ITEM_SELECTED;
        ++state->selectedCount;
        state->selectedBytes += item_bytes(item);
    } else {
        item->selection_marks &= ~ITEM_SELECTED;
        --state->selectedCount;
        state->selectedBytes -= item_bytes(item);
    }
    return 1;
}

// Marks and counts from the records themselves.
void recount(ViewState* state) {
    // Rebuilt from the marks, since a refreshed record's size may differ from what set_mark added
    // to selectedBytes.
    state->selectedCount = 0;
    state->selectedBytes = 0;
    if (!state->listing) return;
    // The list starts at a head node whose next is the first item; nodes with no data are skipped.
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next)
        if (node->data && (item_of(node)->selection_marks & ITEM_SELECTED)) {
            ++state->selectedCount;
            state->selectedBytes += item_bytes(item_of(node));
        }
}

}  // namespace

int item_selected(const ViewState* state, const FolderItem* item) {
    if (!state || !item) return 0;
    if (!state->selectionMarked) return item == state->currentItem;
    return (item->selection_marks & ITEM_SELECTED) != 0;
}

int selection_count(const ViewState* state) {
    if (!state) return 0;
    if (!state->selectionMarked) return state->currentItem ? 1 : 0;
    return state->selectedCount;
}

std::vector<FolderItem*> selected_items(const ViewState* state) {
    std::vector<FolderItem*> items;
    if (!state || !state->listing) return items;
    if (!state->selectionMarked) {
        if (state->currentItem) items.push_back(state->currentItem);
        return items;
    }
    // The count only sizes the reserve; the walk decides the content.
    items.reserve(std::size_t(state->selectedCount > 0 ? state->selectedCount : 0));
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next)
        if (node->data && (item_of(node)->selection_marks & ITEM_SELECTED)) items.push_back(item_of(node));
    return items;
}

SelectionIdLists::~SelectionIdLists() {
    if (lists.empty()) return;
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return;
    // Freed with the shell's IMalloc, the allocator pidl_copy was given in CopySelectedIdLists.
    for (LPCITEMIDLIST list : lists) allocator->Free(const_cast<LPITEMIDLIST>(list));
}

SelectionIdLists CopySelectedIdLists(const ViewState* state) {
    SelectionIdLists copies;
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return copies;
    for (const FolderItem* item : selected_items(state)) {
        // An item without an ID list counts as a failed copy.
        LPITEMIDLIST copy = item->pidl ? pidl_copy(allocator.get(), item->pidl) : nullptr;
        if (!copy) {
            // All or nothing: a menu for part of the set would act on part of it.
            SelectionIdLists none;
            // The partial copies move into none, whose destructor frees them, so the caller gets
            // an empty set.
            std::swap(none.lists, copies.lists);
            return copies;
        }
        copies.lists.push_back(copy);
    }
    return copies;
}

void selection_forget(ViewState* state) {
    // Item marks are left alone, since the records themselves are going.
    state->selectionMarked = 0;
    state->selectedCount = 0;
    state->selectedBytes = 0;
    state->selectionAnchor = nullptr;
}

void SelectOnly(HWND view, FolderItem* item) {
    ViewState* state = view_state_of(view);
    if (!state || !item) return;
    // Only marked mode can have marks to clear.
    if (state->selectionMarked && state->listing) {
        for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next)
            if (node->data) item_of(node)->selection_marks = 0;
        // Marked cells may be anywhere on the screen.
        InvalidateRect(view, nullptr, FALSE);
    }
    selection_forget(state);
    // Set after selection_forget, which clears the anchor.
    state->selectionAnchor = item;
}

void MarkSelection(HWND view) {
    ViewState* state = view_state_of(view);
    // A second call keeps the marks as they are.
    if (!state || state->selectionMarked) return;
    state->selectionMarked = 1;
    state->selectedCount = 0;
    state->selectedBytes = 0;
    // Starts from zero counts with no marks in place, so a current item leaves the count at 1 and
    // its size in the bytes.
    if (state->currentItem) set_mark(state, state->currentItem, 1);
    if (!state->selectionAnchor) state->selectionAnchor = state->currentItem;
}

void ToggleSelected(HWND view, FolderItem* item) {
    ViewState* state = view_state_of(view);
    if (!state || !item) return;
    MarkSelection(view);
    set_mark(state, item, !(item->selection_marks & ITEM_SELECTED));
    state->selectionAnchor = item;
    if (state->listing) InvalidateItem(view, ptrlist_index_of(state->listing->items, item));
}

void SelectRange(HWND view, FolderItem* to, int add) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !to) return;
    FolderItem* anchor = state->selectionAnchor ? state->selectionAnchor : state->currentItem;
    if (!anchor) anchor = to;
    MarkSelection(view);
    // One walk: the range's ends are found on the way.
    int inside = 0;
    // Whichever of anchor and to comes first opens the range. With A B C D E, anchor B and to D, A
    // is cleared (unless add), B through D are marked, and E is cleared. With anchor and to both
    // C, the range opens and closes on C.
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next) {
        FolderItem* item = node->data ? item_of(node) : nullptr;
        if (!item) continue;
        const int end = item == anchor || item == to;
        const int first = !inside && end;
        if (first) inside = 1;
        if (inside) set_mark(state, item, 1);
        else if (!add) set_mark(state, item, 0);
        if (end && !first) inside = 0;
        else if (first && anchor == to) inside = 0;
    }
    // The anchor stays where the range started.
    state->selectionAnchor = anchor;
    // The range can span cells anywhere, so the whole view repaints.
    InvalidateRect(view, nullptr, FALSE);
}

void SelectAll(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    MarkSelection(view);
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next)
        if (node->data) set_mark(state, item_of(node), 1);
    InvalidateRect(view, nullptr, FALSE);
}

void SelectionAfterRefresh(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    // Compared by address, as the current item is: a removed record is freed.
    if (state->selectionAnchor && ptrlist_index_of(state->listing->items, state->selectionAnchor) < 0)
        state->selectionAnchor = nullptr;
    if (!state->selectionMarked) return;
    recount(state);
    // Every selected item went (a delete of them): the current item, if it
    // stayed, is the selection again, as after a click. Only Ctrl empties it.
    if (state->selectedCount == 0 && state->currentItem) {
        FolderItem* current = state->currentItem;
        SelectOnly(view, current);
    }
}

void BandBegin(HWND view, int add) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    MarkSelection(view);
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next) {
        if (!node->data) continue;
        FolderItem* item = item_of(node);
        // Without add no base is kept, so the first BandSelect clears whatever the band does not
        // touch.
        if (add && (item->selection_marks & ITEM_SELECTED)) item->selection_marks |= ITEM_BAND_BASE;
        else item->selection_marks &= ~ITEM_BAND_BASE;
    }
}

void BandSelect(HWND view, long long left, long long top, long long right, long long bottom) {
    ViewState* state = view_state_of(view);
    Grid grid{};
    if (!state || !state->listing || !ComputeGrid(view, &grid)) return;
    int index = 0;
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next) {
        ++index;
        if (!node->data) continue;
        FolderItem* item = item_of(node);
        // Each step is worked out from the base and the present band alone, so cells the band
        // leaves again lose their mark. The 1-based index is what grid_band_touches takes.
        const int wanted =
            (item->selection_marks & ITEM_BAND_BASE) || grid_band_touches(grid, left, top, right, bottom, index);
        // Only cells whose mark changed repaint.
        if (set_mark(state, item, wanted)) InvalidateItem(view, index);
    }
}

void BandEnd(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    // The marks stay; only the base bits are cleared.
    for (PtrNode* node = state->listing->items ? state->listing->items->next : nullptr; node; node = node->next)
        if (node->data) item_of(node)->selection_marks &= ~ITEM_BAND_BASE;
}
