/*
 * Makes, frees and classifies folder entries; each item and the blocks it holds come from one
 * IMalloc, which folder_item_free needs to give them back.
 */
#include "folder/folder_item.h"

#include <cstring>

// Stops the build when the hexadecimal mask differs from the flags it stands for.
static_assert((SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE |
                      SFGAO_HASPROPSHEET | SFGAO_DROPTARGET | SFGAO_LINK | SFGAO_SHARE | SFGAO_GHOSTED |
                      SFGAO_FOLDER | SFGAO_FILESYSTEM) ==
              ITEM_ATTRIBUTE_MASK);

int item_has_nothing_to_read(const FolderItem* item) {
    return !item->path || (item->attributes & SFGAO_LINK) || (item->size_high == 0 && item->size_low == 0);
}

FolderItem* folder_item_new(IMalloc* allocator) {
    if (!allocator) return nullptr;
    auto* item = static_cast<FolderItem*>(allocator->Alloc(sizeof(FolderItem)));
    if (!item) return nullptr;
    // Zero-filling makes every pointer null and every count zero, so folder_item_free can take a
    // fresh item.
    std::memset(item, 0, sizeof *item);
    item->icon_index = -1;
    return item;
}

void folder_item_free(IMalloc* allocator, PtrNode* node) {
    if (!node || !node->data) return;
    auto* item = static_cast<FolderItem*>(node->data);
    if (item->pidl) allocator->Free(item->pidl);
    item->pidl = nullptr;
    if (item->thumbnail.bitmap) DeleteObject(item->thumbnail.bitmap);
    item->thumbnail.bitmap = nullptr;
    if (item->path) allocator->Free(item->path);
    item->path = nullptr;
    allocator->Free(item);
    node->data = nullptr;
}
