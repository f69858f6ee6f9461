// The "Shell IDList Array" block (the shell's CIDA): the count of items, an
// offset for the folder and one for each item, then the folder's absolute
// list and the items' relative lists, in one movable zero-filled global
// block. The receiver frees it.
#pragma once

#include "shell/item_id_list.h"

// Null when the block cannot be allocated. A null folder list stands for
// the desktop (the empty list).
HGLOBAL make_idlist_array(LPCITEMIDLIST folder, LPCITEMIDLIST item);
// The same for count items (null items are written as empty lists); null
// also for a count below 1 or a block beyond 2 GB.
HGLOBAL make_idlist_array_of(LPCITEMIDLIST folder, const LPCITEMIDLIST* items, int count);
