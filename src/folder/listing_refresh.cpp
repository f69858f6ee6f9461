// The refresh by difference. An item is the same item as long as its name
// is: its file's exact path, or for an item outside the file system its
// display name. An old item whose name the folder no longer holds goes; one
// whose file changed (size, last write, attributes, shown name) is updated
// where it stands, record and place kept, its thumbnail to be made again;
// names new to the folder are appended in enumeration order. Every name is
// found through a hash, so a refresh with few changes stays close to the
// time of one enumeration.
#include "folder/folder_listing.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "folder/item_sort.h"
#include "shell/item_id_list.h"

namespace {

std::wstring_view identity_of(const FolderItem* item) {
    return item->path ? std::wstring_view(item->path) : std::wstring_view(item->wide_name);
}

bool same_state(const FolderItem* a, const FolderItem* b) {
    return a->size_high == b->size_high && a->size_low == b->size_low && a->attributes == b->attributes &&
           CompareFileTime(&a->write_time, &b->write_time) == 0 &&
           (a->name_pending || b->name_pending || wcscmp(a->wide_name, b->wide_name) == 0);
}

// The fresh items by name; an item outside the file system may share its
// display name with another, so each name keeps its items in order.
class FreshItems {
public:
    explicit FreshItems(PtrNode* items) {
        for (PtrNode* node = items; node; node = node->next)
            if (node->data) by_name_[identity_of(static_cast<FolderItem*>(node->data))].push_back(node);
    }
    // The first fresh node of the same name not yet taken, or null.
    PtrNode* take(const FolderItem* old) {
        auto found = by_name_.find(identity_of(old));
        if (found == by_name_.end()) return nullptr;
        for (PtrNode*& node : found->second) {
            if (!node) continue;
            return std::exchange(node, nullptr);
        }
        return nullptr;
    }
    bool taken(PtrNode* node) const {
        auto found = by_name_.find(identity_of(static_cast<FolderItem*>(node->data)));
        if (found == by_name_.end()) return true;
        for (PtrNode* waiting : found->second)
            if (waiting == node) return false;
        return true;
    }

private:
    std::unordered_map<std::wstring_view, std::vector<PtrNode*>> by_name_;
};

// old takes over what describes fresh's file; the list it gave up goes to
// fresh, freed with it. The thumbnail belongs to the file as it was.
void update_item(FolderItem* old, FolderItem* fresh) {
    std::swap(old->pidl, fresh->pidl);  // the shell keeps a file's data in its list
    std::swap(old->path, fresh->path);
    std::memcpy(old->name, fresh->name, sizeof old->name);
    std::memcpy(old->file_name, fresh->file_name, sizeof old->file_name);
    std::memcpy(old->wide_name, fresh->wide_name, sizeof old->wide_name);
    old->name_exact = fresh->name_exact;
    old->name_pending = fresh->name_pending;
    old->attributes = fresh->attributes;
    old->size_high = fresh->size_high;
    old->size_low = fresh->size_low;
    old->write_time = fresh->write_time;
    old->icon_index = -1;
    if (old->thumbnail.bitmap) DeleteObject(old->thumbnail.bitmap);
    old->thumbnail.bitmap = nullptr;
    old->thumbnail.width = old->thumbnail.height = 0;
    old->not_a_picture = 0;
    old->thumbnail_box_width = old->thumbnail_box_height = 0;
}

// Links node, whose item changed its group (a file replaced by a folder of
// its name), in after the last item of its new group and those before it.
void insert_in_group(PtrNode* head, PtrNode* node) {
    const int rank = item_group_rank(static_cast<FolderItem*>(node->data)->attributes);
    PtrNode* place = head;
    while (place->next &&
           (!place->next->data || item_group_rank(static_cast<FolderItem*>(place->next->data)->attributes) <= rank))
        place = place->next;
    ptrlist_insert_after(place, node);
}

void free_items(IMalloc* allocator, FolderListing* scratch) {
    for (PtrNode* node = scratch->items; node; node = node->next) folder_item_free(allocator, node);
    scratch->items = ptrlist_free(scratch->items);
}

}  // namespace

int listing_contains(const PtrNode* items, const FolderItem* item) {
    if (!item) return 0;
    for (const PtrNode* node = items; node; node = node->next) {
        const auto* element = static_cast<const FolderItem*>(node->data);
        if (element && (element == item || (identity_of(element) == identity_of(item) && same_state(element, item))))
            return 1;
    }
    return 0;
}

int listing_refresh(HWND view, FolderListing* listing) {
    if (!listing->pidl || !listing->folder || !listing->items) return 0;
    ComRef<IMalloc> shell = shell_allocator();
    IMalloc* allocator = shell.get();
    if (!allocator) return 0;
    FolderListing scratch{listing->folder, nullptr, ptrlist_new()};  // the folder is borrowed
    if (!scratch.items || !listing_enumerate(view, &scratch, nullptr, FACTS_FROM_EACH_FILE)) {
        free_items(allocator, &scratch);
        return 0;
    }

    int changes = 0;
    FreshItems fresh(scratch.items->next);
    std::vector<PtrNode*> regrouped;
    for (PtrNode* previous = listing->items; previous->next;) {
        PtrNode* node = previous->next;
        auto* item = static_cast<FolderItem*>(node->data);
        PtrNode* same_name = item ? fresh.take(item) : nullptr;
        if (item && !same_name) {
            // Gone from the folder.
            folder_item_free(allocator, node);
            GlobalFree(ptrlist_unlink(previous, node));
            ++changes;
            continue;
        }
        if (item) {
            auto* now = static_cast<FolderItem*>(same_name->data);
            if (!same_state(item, now)) {
                const int rank = item_group_rank(item->attributes);
                update_item(item, now);
                ++changes;
                if (item_group_rank(item->attributes) != rank) {
                    previous->next = node->next;
                    node->next = nullptr;
                    regrouped.push_back(node);
                    continue;
                }
            }
        }
        previous = node;
    }
    for (PtrNode* node : regrouped) insert_in_group(listing->items, node);

    // Names new to the folder: their records move to the end, in order.
    PtrNode* tail = ptrlist_last(listing->items);
    for (PtrNode* previous = scratch.items; previous->next;) {
        PtrNode* node = previous->next;
        if (!node->data || fresh.taken(node)) {
            previous = node;
            continue;
        }
        PtrNode* appended = ptrlist_append(tail, node->data);
        if (!appended) break;  // the item stays in the scratch list and is freed with it
        tail = appended;
        node->data = nullptr;
        GlobalFree(ptrlist_unlink(previous, node));
        ++changes;
    }

    free_items(allocator, &scratch);
    return changes ? 1 : 0;
}
