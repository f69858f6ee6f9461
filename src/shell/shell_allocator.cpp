// The shell's task allocator, reached in one place.
#include "shell/item_id_list.h"

#include <cstring>

ComRef<IMalloc> shell_allocator() {
    ComRef<IMalloc> allocator;
    // Reset makes any failure return an empty owner, so callers test only the owner.
    if (FAILED(SHGetMalloc(allocator.put()))) allocator.reset();
    return allocator;
}

void* shell_alloc_zeroed(SIZE_T bytes) {
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator) return nullptr;
    void* block = allocator->Alloc(bytes);
    // IMalloc::Alloc does not clear the block; zeroing here lets callers rely on an empty,
    // terminated text.
    if (block) std::memset(block, 0, bytes);
    return block;
}

void shell_free(void* block) {
    if (!block) return;
    if (ComRef<IMalloc> allocator = shell_allocator()) allocator->Free(block);
    else CoTaskMemFree(block);  // the same allocator, reached without the shell
}

LPITEMIDLIST pidl_concat(LPCITEMIDLIST a, LPCITEMIDLIST b) {
    ComRef<IMalloc> allocator = shell_allocator();
    // A fresh allocator reference for each call, released when it goes out of scope after the
    // join.
    return allocator ? pidl_concat_with(allocator.get(), a, b) : nullptr;
}
