#include "shell/idlist_array.h"

#include <cstdint>
#include <cstring>

namespace {

void put_u32(BYTE* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = BYTE(value >> (8 * i));
}

}  // namespace

HGLOBAL make_idlist_array(LPCITEMIDLIST folder, LPCITEMIDLIST item) {
    // A null list is written as the bare terminator the zero fill gives.
    const std::uint32_t folder_size = folder ? pidl_size(folder) : 2;
    const std::uint32_t item_size = item ? pidl_size(item) : 2;
    const std::uint64_t total = 12ull + folder_size + item_size;
    if (total > 0x7FFFFFFFu) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, SIZE_T(total));
    if (!block) return nullptr;
    auto* out = static_cast<BYTE*>(GlobalLock(block));
    if (!out) {
        GlobalFree(block);
        return nullptr;
    }
    put_u32(out, 1);
    put_u32(out + 4, 12);
    put_u32(out + 8, 12 + folder_size);
    if (folder) std::memcpy(out + 12, folder, folder_size);
    if (item) std::memcpy(out + 12 + folder_size, item, item_size);
    GlobalUnlock(block);
    return block;
}
