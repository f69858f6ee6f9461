/*
 * Keeps the view's current item and the status line in step. SetCurrentItem cuts the selection
 * down to one item and then moves the focus. SetFocusItem swaps currentItem, repaints the cell it
 * reached and the cell it left, and ends in ShowItemStatus. MoveCurrent turns a movement key into
 * a grid index, scrolls that index into view and then hands its item to one of those functions
 * according to the modifier. Positions are 1-based indices into the listing's item list.
 */
#include "view/current_item.h"

#include <cstdint>
#include <cwchar>

#include "folder/folder_listing.h"
#include "shell/code_page_text.h"
#include "view/cell_painting.h"
#include "view/cell_text.h"
#include "view/view_scroll.h"
#include "view/view_selection.h"

namespace {

// The parent shows the line wherever it keeps its status.
void show_status(HWND view, const WCHAR* text) {
    // The wide text pointer travels in lparam. SendMessage returns only after the parent has
    // handled it, so a stack buffer is enough.
    SendMessageA(GetParent(view), UM_STATUSTEXT, 0, reinterpret_cast<LPARAM>(text));
}

}  // namespace

int item_index(const ViewState* state, const FolderItem* item) {
    if (!item || !state->listing) return 0;
    int index = ptrlist_index_of(state->listing->items, item);
    // A negative result from the list search, meaning not found, also becomes 0.
    return index < 0 ? 0 : index;
}

void SetCurrentItem(HWND view, FolderItem* item) {
    ViewState* state = view_state_of(view);
    if (!state || !item) return;
    // With selectionMarked set, an item that is already current still goes through SelectOnly.
    if (item == state->currentItem && !state->selectionMarked) return;
    SelectOnly(view, item);
    SetFocusItem(view, item);
}

void SetFocusItem(HWND view, FolderItem* item) {
    ViewState* state = view_state_of(view);
    if (!state || !item) return;
    if (item == state->currentItem) {
        ShowItemStatus(view);
        return;
    }
    // Taken before currentItem changes, so the cell that loses the focus can still be found and
    // repainted.
    int oldIndex = item_index(state, state->currentItem);
    state->currentItem = item;
    RepaintItem(view, item_index(state, item));
    RepaintItem(view, oldIndex);
    ShowItemStatus(view);
}

void ShowItemStatus(HWND view) {
    ViewState* state = view_state_of(view);
    if (!state) return;
    if (selection_count(state) > 1) {
        // The count and total size were kept as the marks changed.
        char size[kCellTextSize];
        // The 64-bit total is split into the high and low halves that FormatSizeText takes.
        FormatSizeText(std::uint32_t(state->selectedBytes >> 32), std::uint32_t(state->selectedBytes), size);
        WCHAR wide_size[kCellTextSize];
        wide_from_code_page(size, wide_size, kCellTextSize);
        WCHAR text[64 + kCellTextSize];
        // "N 個選択, size"
        if (wide_size[0])
            std::swprintf(text, sizeof text / sizeof *text, L"%d \u500b\u9078\u629e, %ls", state->selectedCount,
                          wide_size);
        else
            std::swprintf(text, sizeof text / sizeof *text, L"%d \u500b\u9078\u629e", state->selectedCount);
        show_status(view, text);
        return;
    }
    FolderItem* item = state->currentItem;
    if (!item) {
        show_status(view, L"");
        return;
    }
    // Runs before wide_name is read below. With no listing it is given a null folder.
    item_name_fill(state->listing ? state->listing->folder : nullptr, item);
    char size[kCellTextSize], dimensions[kCellTextSize];
    FormatSizeText(item->size_high, item->size_low, size);
    FormatDimensionsText(item->thumbnail.width, item->thumbnail.height, dimensions);
    // The true name: the code page's would be a look-alike for some.
    WCHAR wide_size[kCellTextSize], wide_dimensions[kCellTextSize];
    wide_from_code_page(size, wide_size, kCellTextSize);
    wide_from_code_page(dimensions, wide_dimensions, kCellTextSize);
    // Room for a MAX_PATH name, the two separating spaces and both texts with their terminators.
    WCHAR text[MAX_PATH + 2 * kCellTextSize + 2];
    std::swprintf(text, sizeof text / sizeof *text, L"%ls %ls %ls", item->wide_name, wide_size, wide_dimensions);
    show_status(view, text);
}

void MoveCurrent(HWND view, MoveKind kind, MoveSelection selection) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing) return;
    Grid grid{};
    ComputeGrid(view, &grid);
    int count = ptrlist_count(state->listing->items);
    // With no current item the start is index 0, so MOVE_RIGHT lands on item 1.
    int target = grid_move_target(grid, kind, item_index(state, state->currentItem), count);
    if (target < 0) return;
    PtrNode* node = ptrlist_at(state->listing->items, target);
    // An index beyond the last item finds no node, and nothing scrolls or moves.
    if (!node) return;
    EnsureMode mode = REVEAL_FORWARD;
    // The page keys put the target's row at the top. Left and up bring a hidden row in as the top
    // row; the other keys bring it in as the bottom row.
    if (kind == MOVE_PAGE_UP || kind == MOVE_PAGE_DOWN) mode = ROW_TO_TOP;
    if (kind == MOVE_LEFT || kind == MOVE_UP) mode = REVEAL_BACKWARD;
    EnsureVisible(view, target, mode);
    // Index 0 is the head: the view scrolls, the current item stays.
    auto* item = static_cast<FolderItem*>(node->data);
    if (!item) return;
    if (selection == MOVE_EXTENDING) {
        SelectRange(view, item, 0);
        SetFocusItem(view, item);
    } else if (selection == MOVE_FOCUS_ONLY) {
        // MarkSelection runs before the focus leaves; after that only the focus moves.
        MarkSelection(view);
        SetFocusItem(view, item);
    } else {
        SetCurrentItem(view, item);
    }
}
