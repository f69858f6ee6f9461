// Ordering the items of a listing by name, type or size, specials and
// folders always first. GUI thread only, not re-entrant; the thumbnail
// worker must be stopped around a sort.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "folder/folder_item.h"
#include "folder/folder_listing.h"
#include "folder/ptr_list.h"

// SORT_DESCENDING itself is taken by the shell headers' sort direction.
constexpr int SORT_DESCENDING_BIT = 1;
constexpr int SORT_BY_NAME = 2;  // the folder's own order
constexpr int SORT_BY_TYPE = 8;  // the text after the last dot of the file name
constexpr int SORT_BY_SIZE = 16;

// The key a sort request leads to: 0 keeps current, the current key again
// flips SORT_DESCENDING_BIT, any other key starts ascending.
int sort_key_choose(int current, int requested);
// Sorts the listing's items with key (no choosing) in the listing's folder
// order. Nothing happens without a listing or an items list.
void listing_sort_items(FolderListing* listing, int key);

// What items are compared by: the key and the folder whose own order
// breaks ties (null: ties stay ties).
struct SortContext {
    int key;
    IShellFolder* folder;
};

// The capabilities the group rank looks at, and the two telling values:
// ordinary items have all of them, the specials only link and properties.
constexpr DWORD ITEM_CAPABILITY_MASK =
    SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_HASPROPSHEET;
constexpr DWORD ITEM_CAPABILITIES_SPECIAL = SFGAO_CANLINK | SFGAO_HASPROPSHEET;

// -40 (folders with only CANLINK and HASPROPSHEET) ... 0 (ordinary files).
int item_group_rank(DWORD attributes);
// Negative when a belongs before b under the context's key; -1 when either
// is null.
int item_compare(const SortContext& context, const FolderItem* a, const FolderItem* b);
// Sort the chain whose first node is held by *link (the head's next at the
// top); *link follows when another node becomes first.
void item_list_merge_sort(const SortContext& context, PtrNode** link);
void item_list_selection_sort(const SortContext& context, PtrNode** link);
