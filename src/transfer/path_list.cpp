#include "transfer/path_list.h"

#include <cstring>

namespace {

void put_dword(BYTE* at, DWORD value) { std::memcpy(at, &value, sizeof value); }

DWORD get_dword(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

enum NameResult { NAME_END, NAME_REFUSED, NAME_TAKEN };

// The name at *pos of a CF_HDROP block of size bytes, converted into name
// (MAX_PATH bytes, terminated) with its length in *length; *pos moves past
// it. An empty name, or one that runs past the block, ends the list.
NameResult next_name(const BYTE* block, SIZE_T size, SIZE_T* pos, int wide, char* name, SIZE_T* length) {
    SIZE_T start = *pos, units = 0;
    SIZE_T unit = wide ? 2 : 1;
    for (;; ++units) {
        SIZE_T at = start + units * unit;
        if (at > size || size - at < unit) return NAME_END;
        if (wide ? (block[at] == 0 && block[at + 1] == 0) : block[at] == 0) break;
    }
    if (units == 0) return NAME_END;
    *pos = start + (units + 1) * unit;
    if (units > MAX_PATH - 1) return NAME_REFUSED;
    if (!wide) {
        std::memcpy(name, block + start, units);
        name[units] = '\0';
        *length = units;
        return NAME_TAKEN;
    }
    // Another program's block need not align its names: copy first.
    WCHAR text[MAX_PATH];
    std::memcpy(text, block + start, units * sizeof(WCHAR));
    BOOL guessed = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, int(units), name, MAX_PATH - 1, nullptr,
                                    &guessed);
    // A '?' standing in for a character names another file, or none.
    if (bytes <= 0 || guessed) return NAME_REFUSED;
    name[bytes] = '\0';
    *length = SIZE_T(bytes);
    return NAME_TAKEN;
}

}  // namespace

HGLOBAL BuildDropFilesAs(const char* paths, int wide) {
    // Names are converted straight into the block: no copies that could fail
    // halfway.
    SIZE_T bytes = kDropFilesHeader + (wide ? sizeof(WCHAR) : 1);
    for (const char* path = paths; *path; path += std::strlen(path) + 1) {
        if (!wide) {
            bytes += std::strlen(path) + 1;
            continue;
        }
        int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
        if (units <= 0) return nullptr;
        bytes += SIZE_T(units) * sizeof(WCHAR);
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    auto* data = static_cast<BYTE*>(GlobalLock(block));
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    put_dword(data, kDropFilesHeader);
    put_dword(data + 16, wide ? 1 : 0);
    SIZE_T at = kDropFilesHeader;
    for (const char* path = paths; *path; path += std::strlen(path) + 1) {
        if (!wide) {
            std::memcpy(data + at, path, std::strlen(path) + 1);
            at += std::strlen(path) + 1;
            continue;
        }
        int left = int((bytes - at) / sizeof(WCHAR));
        int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, reinterpret_cast<WCHAR*>(data + at), left);
        if (units <= 0) {
            GlobalUnlock(block);
            GlobalFree(block);
            return nullptr;
        }
        at += SIZE_T(units) * sizeof(WCHAR);
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL ReadDropFiles(HGLOBAL drop) {
    if (!drop) return nullptr;
    SIZE_T size = GlobalSize(drop);
    auto* block = static_cast<const BYTE*>(GlobalLock(drop));
    if (!block) return nullptr;
    DWORD first = size >= kDropFilesHeader ? get_dword(block) : 0;
    if (first < kDropFilesHeader || first > size) {
        GlobalUnlock(drop);
        return nullptr;
    }
    int wide = get_dword(block + 16) != 0;
    char name[MAX_PATH];
    SIZE_T length = 0;
    // First the size, then the names from the block's end backwards, so the
    // last name comes first.
    SIZE_T total = 1;
    SIZE_T pos = first;
    for (NameResult result; (result = next_name(block, size, &pos, wide, name, &length)) != NAME_END;)
        if (result == NAME_TAKEN) total += length + 1;
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    auto* out = list ? static_cast<char*>(GlobalLock(list)) : nullptr;
    if (!out) {
        if (list) GlobalFree(list);
        GlobalUnlock(drop);
        return nullptr;
    }
    SIZE_T end = total - 1;
    pos = first;
    for (NameResult result; (result = next_name(block, size, &pos, wide, name, &length)) != NAME_END;) {
        if (result != NAME_TAKEN) continue;
        end -= length + 1;
        std::memcpy(out + end, name, length + 1);
    }
    GlobalUnlock(list);
    GlobalUnlock(drop);
    return list;
}

int path_list_empty(HGLOBAL paths) {
    const char* list = paths ? static_cast<const char*>(GlobalLock(paths)) : nullptr;
    int empty = !list || !list[0];
    if (list) GlobalUnlock(paths);
    return empty;
}
