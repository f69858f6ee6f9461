// ReadDropFiles on arbitrary CF_HDROP blocks of other programs: no read past
// the block, and the list it makes is well formed, with every path within
// the path limit.
#include <cstdint>
#include <cstring>

#include "transfer/path_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (!block) return 0;
    if (size) std::memcpy(GlobalLock(block), data, size);
    HGLOBAL list = ReadDropFiles(block);
    GlobalFree(block);
    if (!list) return 0;
    const auto* paths = static_cast<const WCHAR*>(GlobalLock(list));
    SIZE_T bytes = GlobalSize(list);
    if (bytes % sizeof(WCHAR)) __builtin_trap();
    SIZE_T length = bytes / sizeof(WCHAR), at = 0;
    while (at < length && paths[at]) {
        SIZE_T path = 0;
        while (at + path < length && paths[at + path]) ++path;
        if (path > MAX_PATH - 1 || at + path + 1 >= length) __builtin_trap();
        at += path + 1;
    }
    if (at + 1 != length) __builtin_trap();  // the final empty string ends the block
    GlobalFree(list);
    return 0;
}
