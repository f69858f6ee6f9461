// FolderListing: the shown folder, its items enumerated from the shell
// namespace, and the refresh that merges what changed on disk into them.
// GUI thread only; the thumbnail worker must be stopped around every call
// that changes the items.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "folder/folder_item.h"
#include "folder/ptr_list.h"

struct FolderListing {
    IShellFolder* folder;  // one reference held; null when nothing was bound
    LPITEMIDLIST pidl;     // absolute; the empty list is the desktop
    PtrNode* items;        // head of the FolderItem list, in display order
};

// The view's parent window owns the shell's prompts during enumeration.

// 0 with the listing untouched when the shell has no location for csidl.
int listing_open_special(HWND view, FolderListing* listing, int csidl);
// Opens the join of the listing's pidl and child (relative to it).
int listing_open_child(HWND view, FolderListing* listing, LPCITEMIDLIST child);
// "." reopens, ".." climbs (the desktop stays), anything else is parsed by
// the desktop; a name that does not parse opens the desktop. 0 with the
// listing untouched for a null or empty name.
int listing_open_name(HWND view, FolderListing* listing, const WCHAR* name);
// Binds pidl (null or empty: the desktop) and enumerates it. Takes over pidl
// and the desktop reference. 1 when bound and enumerated; on 0, *reason
// (when given) says why.
int listing_open_pidl(HWND view, FolderListing* listing, LPITEMIDLIST pidl, IShellFolder* desktop,
                      HRESULT* reason = nullptr);
// Appends the folder's items. 1 when the enumeration ran to its end (a
// folder with nothing to list too); 0 when the folder refused it or stopped
// answering part-way, or without the allocator or an item block, *reason
// (when given) then saying why. What 0 leaves appended is no listing.
// Files' sizes and last writes come from one pass over the folder, or
// (FACTS_FROM_EACH_FILE) from each file: a file still open for writing may
// show its new size in its folder's entry only once it is closed, and a
// refresh is what sees files being written.
enum FileFactsFrom { FACTS_FROM_FOLDER, FACTS_FROM_EACH_FILE };
int listing_enumerate(HWND view, FolderListing* listing, HRESULT* reason = nullptr,
                      FileFactsFrom from = FACTS_FROM_FOLDER);
// Merges the folder's current contents: items gone are freed, new ones
// appended in enumeration order, the rest keep record and place. 1 when
// anything was removed or added; a folder that cannot be listed now
// changes nothing.
int listing_refresh(HWND view, FolderListing* listing);
// 1 when an item of the list is item itself or equal to it by name, file
// name, size and attributes.
int listing_contains(const PtrNode* items, const FolderItem* item);
// Releases the folder and frees every item and node, the head too; the
// pidl stays. 0, doing nothing, without the shell allocator.
int listing_free(FolderListing* listing);
// Asks the folder for item's shown name (name, wide_name, name_exact) when
// the listing left it pending; every reader of those calls this first. A
// shell call: never under the thumbnail lock.
void item_name_fill(IShellFolder* folder, FolderItem* item);
// The find data of item (in folder); 1 when obtained.
int item_file_size(IShellFolder* folder, const FolderItem* item, WIN32_FIND_DATAW* find_data);
