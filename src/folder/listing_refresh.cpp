// The refresh by difference. An old item survives when the new enumeration
// holds an item equal to it; a new item is added when no surviving item and
// no item added before it is equal to it. Equal items have equal sizes and
// attributes, so items are grouped by those: unit-equal names are found
// through a hash, and lstrcmpW (which may call different units equal) is
// asked only about an item without a unit-equal partner, against its own
// group, in lstrcmpW's order once the group is large (a sort by name relies
// on that order being consistent too). The outcome is that of comparing
// every pair, while a refresh with few changes stays close to the time of
// one enumeration.
#include "folder/folder_listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shell/item_id_list.h"
#include "shell/wide_path.h"

namespace {

bool same_size_and_attributes(const FolderItem* a, const FolderItem* b) {
    return a->size_high == b->size_high && a->size_low == b->size_low && a->attributes == b->attributes;
}

// The path is the file's identity: two names the code page shows alike are
// two items.
bool equal_items(const FolderItem* a, const FolderItem* b) {
    return same_size_and_attributes(a, b) && lstrcmpW(a->wide_name, b->wide_name) == 0 &&
           wide_equal(a->path, b->path);
}

std::wstring_view units_of(const WCHAR* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash;
}

std::uint64_t group_hash(const FolderItem* item) {
    return mix(mix(mix(0, item->size_high), item->size_low), item->attributes);
}

struct GroupHash {
    size_t operator()(const FolderItem* item) const { return size_t(group_hash(item)); }
};
struct GroupEqual {
    bool operator()(const FolderItem* a, const FolderItem* b) const { return same_size_and_attributes(a, b); }
};
struct BytesHash {
    size_t operator()(const FolderItem* item) const {
        const std::hash<std::wstring_view> text;
        return size_t(mix(mix(group_hash(item), text(item->wide_name)), text(units_of(item->path))));
    }
};
struct BytesEqual {
    bool operator()(const FolderItem* a, const FolderItem* b) const {
        return same_size_and_attributes(a, b) && wcscmp(a->wide_name, b->wide_name) == 0 &&
               wide_equal(a->path, b->path);
    }
};

// The order lstrcmpW gives names, then the paths' units.
bool name_before(const FolderItem* a, const FolderItem* b) {
    const int names = lstrcmpW(a->wide_name, b->wide_name);
    if (names) return names < 0;
    return units_of(a->path) < units_of(b->path);
}

// Items of one side, findable by equal bytes and by group.
class ItemIndex {
public:
    void add(const FolderItem* item) {
        by_bytes_.insert(item);
        Group& group = by_group_[item];
        if (group.ordered) {
            group.items.insert(std::upper_bound(group.items.begin(), group.items.end(), item, name_before), item);
        } else {
            group.items.push_back(item);
        }
    }

    bool holds_equal(const FolderItem* item) {
        if (by_bytes_.count(item)) return true;
        auto found = by_group_.find(item);
        if (found == by_group_.end()) return false;
        Group& group = found->second;
        if (group.items.size() <= kScanned) {
            for (const FolderItem* other : group.items) {
                if (equal_items(other, item)) return true;
            }
            return false;
        }
        if (!group.ordered) {
            std::stable_sort(group.items.begin(), group.items.end(), name_before);
            group.ordered = true;
        }
        auto at = std::lower_bound(group.items.begin(), group.items.end(), item, name_before);
        return at != group.items.end() && equal_items(*at, item);
    }

private:
    // Groups up to this size are scanned rather than put in name order.
    static constexpr size_t kScanned = 16;
    struct Group {
        std::vector<const FolderItem*> items;
        bool ordered = false;
    };
    std::unordered_set<const FolderItem*, BytesHash, BytesEqual> by_bytes_;
    std::unordered_map<const FolderItem*, Group, GroupHash, GroupEqual> by_group_;
};

ItemIndex index_items(const PtrNode* items) {
    ItemIndex index;
    for (const PtrNode* node = items; node; node = node->next) {
        if (node->data) index.add(static_cast<const FolderItem*>(node->data));
    }
    return index;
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
        if (element && (element == item || equal_items(element, item))) return 1;
    }
    return 0;
}

int listing_refresh(HWND view, FolderListing* listing) {
    if (!listing->pidl || !listing->folder || !listing->items) return 0;
    ComRef<IMalloc> shell = shell_allocator();
    IMalloc* allocator = shell.get();
    if (!allocator) return 0;
    FolderListing scratch{listing->folder, nullptr, ptrlist_new()};  // the folder is borrowed
    if (!scratch.items || !listing_enumerate(view, &scratch)) {
        free_items(allocator, &scratch);
        return 0;
    }

    int changes = 0;
    {
        ItemIndex fresh = index_items(scratch.items);

        // Removal: the old items the folder no longer holds.
        for (PtrNode* previous = listing->items; previous->next;) {
            PtrNode* node = previous->next;
            const auto* item = static_cast<const FolderItem*>(node->data);
            if (!item || fresh.holds_equal(item)) {
                previous = node;
                continue;
            }
            folder_item_free(allocator, node);
            GlobalFree(ptrlist_unlink(previous, node));
            ++changes;
        }

        // Addition: the records move to the end of the listing, in order.
        ItemIndex survivors = index_items(listing->items);
        ItemIndex added;
        PtrNode* tail = ptrlist_last(listing->items);
        for (PtrNode* previous = scratch.items; previous->next;) {
            PtrNode* node = previous->next;
            auto* item = static_cast<FolderItem*>(node->data);
            if (!item || survivors.holds_equal(item) || added.holds_equal(item)) {
                previous = node;
                continue;
            }
            PtrNode* appended = ptrlist_append(tail, item);
            if (!appended) break;  // the item stays in the scratch list and is freed with it
            tail = appended;
            added.add(item);
            GlobalFree(ptrlist_unlink(previous, node));
            ++changes;
        }
    }

    free_items(allocator, &scratch);
    return changes ? 1 : 0;
}
