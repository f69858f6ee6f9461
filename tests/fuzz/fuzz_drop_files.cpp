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
    const char* paths = static_cast<const char*>(GlobalLock(list));
    SIZE_T length = GlobalSize(list), at = 0;
    while (at < length && paths[at]) {
        SIZE_T path = std::strlen(paths + at);
        if (path > MAX_PATH - 1 || at + path + 1 >= length) __builtin_trap();
        at += path + 1;
    }
    if (at + 1 != length) __builtin_trap();  // the final empty string ends the block
    GlobalFree(list);
    return 0;
}
