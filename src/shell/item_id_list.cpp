/*
 * Walks and copies shell item ID lists. A list is a run of elements, each starting with its byte
 * count cb, ended by a two-byte zero cb. Sizes include that terminator. Each copy is allocated
 * from the given IMalloc and is null when the allocator is null or fails; the caller frees the
 * result with that allocator.
 */
#include "shell/item_id_list.h"

#include <cstring>

namespace {

const BYTE* bytes_of(LPCITEMIDLIST list) { return reinterpret_cast<const BYTE*>(list); }

LPITEMIDLIST alloc_list(IMalloc* allocator, SIZE_T bytes) {
    if (!allocator) return nullptr;
    return static_cast<LPITEMIDLIST>(allocator->Alloc(bytes));
}

}  // namespace

UINT pidl_size(LPCITEMIDLIST list) {
    if (!list) return 0;
    // The count starts at 2 for the terminator; elements of 20 and 14 bytes give 36.
    UINT size = 2;
    for (; list->mkid.cb; list = pidl_next(list)) size += list->mkid.cb;
    return size;
}

LPITEMIDLIST pidl_next(LPCITEMIDLIST element) {
    // Steps cb bytes with no check; on the terminator (cb 0) the same element comes back.
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(bytes_of(element) + element->mkid.cb));
}

LPITEMIDLIST pidl_last(LPCITEMIDLIST list) {
    // A null list or an empty list (only a terminator) has no last element.
    if (!list || !list->mkid.cb) return nullptr;
    LPCITEMIDLIST last = list;
    for (LPCITEMIDLIST next = pidl_next(last); next->mkid.cb; next = pidl_next(next)) last = next;
    return const_cast<LPITEMIDLIST>(last);
}

LPITEMIDLIST pidl_copy_first(IMalloc* allocator, LPCITEMIDLIST list) {
    if (!list) return nullptr;
    const UINT first = list->mkid.cb;
    // One element plus a terminator: the first element alone as a list.
    LPITEMIDLIST copy = alloc_list(allocator, SIZE_T(first) + 2);
    if (!copy) return nullptr;
    std::memcpy(copy, list, first);
    std::memset(reinterpret_cast<BYTE*>(copy) + first, 0, 2);
    return copy;
}

LPITEMIDLIST pidl_copy(IMalloc* allocator, LPCITEMIDLIST list) {
    if (!list) return nullptr;
    const UINT size = pidl_size(list);
    LPITEMIDLIST copy = alloc_list(allocator, size);
    if (copy) std::memcpy(copy, list, size);
    return copy;
}

LPITEMIDLIST pidl_parent(IMalloc* allocator, LPCITEMIDLIST list) {
    LPCITEMIDLIST last = pidl_last(list);
    if (!last) return nullptr;
    // Everything before the last element, then a fresh terminator.
    const SIZE_T kept = SIZE_T(bytes_of(last) - bytes_of(list));
    LPITEMIDLIST parent = alloc_list(allocator, kept + 2);
    if (!parent) return nullptr;
    std::memcpy(parent, list, kept);
    std::memset(reinterpret_cast<BYTE*>(parent) + kept, 0, 2);
    return parent;
}

LPITEMIDLIST pidl_concat_with(IMalloc* allocator, LPCITEMIDLIST a, LPCITEMIDLIST b) {
    // a's terminator is dropped so b follows it directly; a null a adds nothing and a null b adds
    // only the terminator the zero fill writes. Example: a of 30 bytes and b of 12 give 28 + 12 =
    // 40.
    const SIZE_T head = a ? pidl_size(a) - 2 : 0;
    const SIZE_T tail = b ? pidl_size(b) : 2;
    LPITEMIDLIST joined = alloc_list(allocator, head + tail);
    if (!joined) return nullptr;
    BYTE* out = reinterpret_cast<BYTE*>(joined);
    std::memset(out, 0, head + tail);
    if (head) std::memcpy(out, a, head);
    if (b) std::memcpy(out + head, b, tail);
    return joined;
}
