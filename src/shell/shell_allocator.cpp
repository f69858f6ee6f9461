// The two ID-list pieces that reach the shell's own task allocator.
#include "shell/item_id_list.h"

#include <cstring>

void* shell_alloc_zeroed(SIZE_T bytes) {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return nullptr;
    void* block = allocator->Alloc(bytes);
    if (block) std::memset(block, 0, bytes);
    allocator->Release();
    return block;
}

void shell_free(void* block) {
    if (!block) return;
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
        allocator->Free(block);
        allocator->Release();
    } else {
        CoTaskMemFree(block);  // the same allocator, reached without the shell
    }
}

LPITEMIDLIST pidl_concat(LPCITEMIDLIST a, LPCITEMIDLIST b) {
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return nullptr;
    LPITEMIDLIST joined = pidl_concat_with(allocator, a, b);
    allocator->Release();
    return joined;
}
