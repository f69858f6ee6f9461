/*
 * Derives the view's new sort key from the requested one, then sorts the listing's items with that
 * key.
 */
#include "view/listing_sort.h"

#include "folder/item_sort.h"
#include "view/file_view.h"

void listing_sort(HWND view, int key) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->listing->items) return;
    state->sortKey = sort_key_choose(state->sortKey, key);
    listing_sort_items(state->listing, state->sortKey);
}
