// FolderItem: one entry of the shown folder, a block from the shell's task
// allocator owned by its FolderListing.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include "folder/ptr_list.h"
#include "pictures/picture_loader.h"

struct FolderItem {
    // The display name (SHGDN_NORMAL) in the code page: typed to, and shown
    // when name_exact; '?' stands for what the code page cannot hold.
    char name[MAX_PATH];
    DWORD attributes;     // SFGAO bits asked for with ITEM_ATTRIBUTE_MASK
    LPITEMIDLIST pidl;    // one-element list relative to the folder, owned
    DWORD size_high;      // file size; 0 for folders and when none was found
    DWORD size_low;
    FILETIME write_time;  // the file's last write; 0 when none was found
    // The picture's size and its thumbnail (owned), written together by the
    // thumbnail worker; all zero until it stores one.
    ThumbnailResult thumbnail;
    // What the cell shows changed since the view last drew it (a thumbnail
    // stored or given up, or none to be had): set by the worker, cleared by
    // the view, both under the thumbnail lock.
    int thumbnail_fresh;
    int icon_index;     // system small-icon index, -1 until looked up
    // The name on disk (SHGDN_INFOLDER | SHGDN_FORPARSING) in the code page,
    // empty outside the file system; the type is read from it.
    char file_name[MAX_PATH];
    // No reader knows the file's content, as it was listed (size and write
    // time): asked once, not again until the file or the readers change.
    // Written by a decoder under the thumbnail lock.
    int not_a_picture;
    // The box the stored thumbnail result was made for; 0 until one is
    // stored, and again when the thumbnail is given up to stay in budget.
    int thumbnail_box_width;
    int thumbnail_box_height;
    // The true display name, and whether name holds it exactly.
    WCHAR wide_name[MAX_PATH];
    int name_exact;
    // name, wide_name and name_exact are not asked for yet: the listing
    // leaves them to item_name_fill, for most of a large folder is never shown.
    int name_pending;
    // The item's own file: its exact path in UTF-16, made from its ID list;
    // null outside the file system. Every operation on the file goes through
    // it, never through the code page names. Owned (task allocator).
    WCHAR* path;
    // The view's selection marks (the view's thread only; the thumbnail
    // worker never reads them): ITEM_SELECTED, and ITEM_BAND_BASE while a rubber
    // band with Ctrl keeps what was selected before it.
    int selection_marks;
};

enum ItemSelectionMark { ITEM_SELECTED = 1, ITEM_BAND_BASE = 2 };

// SFGAO_CANCOPY | CANMOVE | CANLINK | CANRENAME | CANDELETE | HASPROPSHEET |
// DROPTARGET | LINK | SHARE | GHOSTED | FOLDER | FILESYSTEM. GHOSTED is
// 0x8000: 0x80000 would be SFGAO_HIDDEN, which nothing reads.
constexpr DWORD ITEM_ATTRIBUTE_MASK = 0x60038177;

// 1 when the item has no content a thumbnail could be made of: nothing on
// disk to read (no path), a shortcut, a folder or an empty file (folders
// are listed with size 0). The thumbnail worker passes these over; their
// cells show the shell's icon at once.
int item_has_nothing_to_read(const FolderItem* item);
// A zero-filled item with icon_index -1; null when the block cannot be had.
FolderItem* folder_item_new(IMalloc* allocator);
// Frees the FolderItem in node's data (nothing for null data): its pidl, its
// thumbnail, its path and the block; node's data is left null. The node stays.
void folder_item_free(IMalloc* allocator, PtrNode* node);
