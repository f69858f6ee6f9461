/*
 * Picks the sort key. 0 keeps the present one, and the key in use, with its lowest bit ignored,
 * flips that bit: 5 and key 4 give 4.
 */
#include "view/view_sort.h"

#include "folder/folder_listing.h"
#include "view/file_view.h"

void view_sort(HWND view, int key) {
    ViewState* state = view_state_of(view);
    if (!state || !state->listing || !state->listing->items) return;
    if (key == 0) key = state->sortKey;
    else if (key == (state->sortKey & ~1)) key = state->sortKey ^ 1;
    state->sortKey = key;
}
