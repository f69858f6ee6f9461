// The "Shell IDList Array" block (the shell's CIDA) for one item: a count of
// 1, two offsets, the folder's absolute list and the item's relative list,
// in one movable zero-filled global block. The receiver frees it.
#pragma once

#include "shell/item_id_list.h"

// Null when the block cannot be allocated. A null folder list stands for
// the desktop (the empty list).
HGLOBAL make_idlist_array(LPCITEMIDLIST folder, LPCITEMIDLIST item);
