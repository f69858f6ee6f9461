/*
 * Orders a listing's items. item_compare puts a lower group rank first whatever the direction,
 * then compares by the key, and leaves ties to the folder's CompareIDs, with the descending bit
 * flipping that result. listing_sort_items hands the chain after the head to item_list_merge_sort.
 * That function sorts short runs by selection, which swaps data, and merges the halves by
 * relinking nodes.
 */
#include "folder/item_sort.h"

#include <cstdint>

#include "shell/path_text.h"

namespace {

// item_group_rank compares the masked capabilities with exactly these values, so changing either
// constant moves items between groups.
static_assert(ITEM_CAPABILITY_MASK == 0x77 && ITEM_CAPABILITIES_SPECIAL == 0x44);

int compare_types(const FolderItem* a, const FolderItem* b) {
    const char* type_a = path_extension(a->file_name);
    const char* type_b = path_extension(b->file_name);
    // Example: a has no type and b has one, so 0 - 1 = -1 and a comes first. When neither has one
    // the result is 0 and the folder order decides.
    if (!type_a || !type_b) return (type_a != nullptr) - (type_b != nullptr);  // no type first
    return lstrcmpA(type_a, type_b);
}

int compare_sizes(const FolderItem* a, const FolderItem* b) {
    const std::uint64_t size_a = std::uint64_t(a->size_high) << 32 | a->size_low;
    const std::uint64_t size_b = std::uint64_t(b->size_high) << 32 | b->size_low;
    // Returns -1, 0 or 1: a 64-bit difference would not fit the int returned.
    return (size_a > size_b) - (size_a < size_b);
}

int compare_in_folder(IShellFolder* folder, const FolderItem* a, const FolderItem* b) {
    if (!folder) return 0;
    const HRESULT result = folder->CompareIDs(0, a->pidl, b->pidl);
    if (FAILED(result)) return 0;
    return short(result & 0xFFFF);  // the shell puts its order in the low word
}

}  // namespace

int sort_key_choose(int current, int requested) {
    if (requested == 0) return current;
    // Example: with current 16 (size, ascending), requesting 16 gives 17 (descending); requesting
    // 16 again gives 16; requesting 8 gives 8.
    if (requested == (current & ~SORT_DESCENDING_BIT)) return current ^ SORT_DESCENDING_BIT;
    return requested;
}

int item_group_rank(DWORD attributes) {
    int rank = 0;
    if (attributes & SFGAO_FOLDER) rank -= 10;
    const DWORD capabilities = attributes & ITEM_CAPABILITY_MASK;
    // Example: a folder with only CANLINK and HASPROPSHEET gets -10 - 30 = -40. A file with every
    // capability stays 0.
    if (capabilities == ITEM_CAPABILITIES_SPECIAL) {
        rank -= 30;
    } else if (capabilities != ITEM_CAPABILITY_MASK) {
        rank -= 20;
    }
    return rank;
}

int item_compare(const SortContext& context, const FolderItem* a, const FolderItem* b) {
    if (!a || !b) return -1;
    // Groups ignore the direction: specials and folders stay ahead.
    const int group = item_group_rank(a->attributes) - item_group_rank(b->attributes);
    if (group) return group;
    int result = 0;
    // SORT_BY_NAME and unknown keys leave result 0, so the folder's own order alone decides.
    switch (context.key & ~SORT_DESCENDING_BIT) {
    case SORT_BY_TYPE:
        result = compare_types(a, b);
        break;
    case SORT_BY_SIZE:
        result = compare_sizes(a, b);
        break;
    default:
        break;
    }
    if (result == 0) result = compare_in_folder(context.folder, a, b);
    return context.key & SORT_DESCENDING_BIT ? -result : result;
}

void item_list_selection_sort(const SortContext& context, PtrNode** link) {
    for (PtrNode* node = *link; node; node = node->next) {
        PtrNode* smallest = node;
        for (PtrNode* candidate = node->next; candidate; candidate = candidate->next) {
            if (item_compare(context, static_cast<FolderItem*>(smallest->data),
                             static_cast<FolderItem*>(candidate->data)) > 0) {
                smallest = candidate;
            }
        }
        // Swapping data instead of nodes keeps *link and every node where they are; equal items
        // may change order.
        if (smallest != node) {
            void* data = node->data;
            node->data = smallest->data;
            smallest->data = data;
        }
    }
}

void item_list_merge_sort(const SortContext& context, PtrNode** link) {
    PtrNode* first = *link;
    if (!first) return;
    // ptrlist_count skips first, so half is (n-1)/2 for n nodes, and chains of up to four nodes go
    // straight to selection.
    const int half = ptrlist_count(first) / 2;
    if (half < 2) {
        item_list_selection_sort(context, link);
        return;
    }
    // The left run keeps half+1 nodes. For n = 12, half is 5 and both runs have 6 nodes, sorted by
    // selection; n = 13 gives half 6 and recursion.
    PtrNode* left_end = ptrlist_at(first, half);
    PtrNode* right = left_end->next;
    left_end->next = nullptr;
    if (half > 5) {
        item_list_merge_sort(context, link);
        item_list_merge_sort(context, &right);
    } else {
        item_list_selection_sort(context, link);
        item_list_selection_sort(context, &right);
    }

    // Merge the right run into the left one; on equal items the right goes first.
    PtrNode* left = *link;
    PtrNode* placed = nullptr;
    while (right) {
        if (left &&
            item_compare(context, static_cast<FolderItem*>(left->data), static_cast<FolderItem*>(right->data)) < 0) {
            placed = left;
            left = left->next;
            continue;
        }
        PtrNode* node = right;
        right = node->next;
        if (placed) {
            ptrlist_insert_after(placed, node);
        } else {
            *link = node;
            node->next = left;
        }
        placed = node;
    }
}

void listing_sort_items(FolderListing* listing, int key) {
    if (!listing || !listing->items) return;
    // The head holds no item, so sorting starts at its next, which is relinked when another node
    // becomes first.
    item_list_merge_sort(SortContext{key, listing->folder}, &listing->items->next);
}
