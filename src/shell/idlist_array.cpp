/*
 * Builds a CIDA block in one zero-filled global allocation. It holds the item count, a 32-bit
 * offset for the folder list and one for each item, then the lists copied in that order. Sizes are
 * summed in 64 bits and refused above 0x7FFFFFFF before allocating. Values are written byte by
 * byte, low byte first.
 */
#include "shell/idlist_array.h"

#include <cstdint>
#include <cstring>

namespace {

void put_u32(BYTE* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = BYTE(value >> (8 * i));
}

// A null list is written as the bare terminator the zero fill gives.
std::uint64_t list_size(LPCITEMIDLIST list) { return list ? pidl_size(list) : 2; }

}  // namespace

HGLOBAL make_idlist_array(LPCITEMIDLIST folder, LPCITEMIDLIST item) { return make_idlist_array_of(folder, &item, 1); }

HGLOBAL make_idlist_array_of(LPCITEMIDLIST folder, const LPCITEMIDLIST* items, int count) {
    if (count < 1 || !items) return nullptr;
    // The header: the count and count + 1 offsets.
    const std::uint64_t header = 4ull * (std::uint64_t(count) + 2);
    std::uint64_t total = header + list_size(folder);
    // The loop stops once the cap is passed, so the sum never grows far enough to overflow.
    for (int i = 0; i < count && total <= 0x7FFFFFFFu; ++i) total += list_size(items[i]);
    if (total > 0x7FFFFFFFu) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, SIZE_T(total));
    if (!block) return nullptr;
    auto* out = static_cast<BYTE*>(GlobalLock(block));
    if (!out) {
        GlobalFree(block);
        return nullptr;
    }
    put_u32(out, std::uint32_t(count));
    std::uint64_t offset = header;
    put_u32(out + 4, std::uint32_t(offset));
    // A null folder is not copied; its two bytes are already zero from GMEM_ZEROINIT, which forms
    // an empty list.
    if (folder) std::memcpy(out + offset, folder, SIZE_T(list_size(folder)));
    offset += list_size(folder);
    for (int i = 0; i < count; ++i) {
        put_u32(out + 8 + 4 * i, std::uint32_t(offset));
        if (items[i]) std::memcpy(out + offset, items[i], SIZE_T(list_size(items[i])));
        offset += list_size(items[i]);
    }
    GlobalUnlock(block);
    return block;
}
