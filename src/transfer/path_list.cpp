/*
 * Converts between PathLists and CF_HDROP blocks. BuildDropFilesAs walks the list twice: first it
 * sums the bytes each name needs in the chosen encoding, then it writes the header and names into
 * one zero-filled block whose zeros supply the final terminator. ReadDropFiles also walks the
 * block twice with next_name, once to size the list and once to place each name just before the
 * previous one, which reverses their order.
 */
#include "transfer/path_list.h"

#include <cstring>

namespace {

// memcpy allows the unaligned offsets of a block from another program.
void put_dword(BYTE* at, DWORD value) { std::memcpy(at, &value, sizeof value); }

DWORD get_dword(const BYTE* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::size_t units_of(const WCHAR* text) {
    std::size_t length = 0;
    while (text[length]) ++length;
    return length;
}

enum NameResult { NAME_END, NAME_REFUSED, NAME_TAKEN };

// The name at *pos of a CF_HDROP block of size bytes, as UTF-16 in name
// (MAX_PATH units, terminated) with its length in *length; *pos moves past
// it. An empty name, or one that runs past the block, ends the list.
NameResult next_name(const BYTE* block, SIZE_T size, SIZE_T* pos, int wide, WCHAR* name, SIZE_T* length) {
    SIZE_T start = *pos, units = 0;
    SIZE_T unit = wide ? 2 : 1;
    for (;; ++units) {
        SIZE_T at = start + units * unit;
        // Tests at > size first so size - at cannot wrap; a name whose terminator is missing ends
        // the list here.
        if (at > size || size - at < unit) return NAME_END;
        if (wide ? (block[at] == 0 && block[at + 1] == 0) : block[at] == 0) break;
    }
    if (units == 0) return NAME_END;
    *pos = start + (units + 1) * unit;
    // pos has already moved on, so a refused name is skipped and reading continues with the next.
    if (units > MAX_PATH - 1) return NAME_REFUSED;
    if (wide) {
        // Another program's block need not align its names: copy bytes.
        std::memcpy(name, block + start, units * sizeof(WCHAR));
        name[units] = 0;
        *length = units;
        return NAME_TAKEN;
    }
    char text[MAX_PATH];
    std::memcpy(text, block + start, units);
    text[units] = '\0';
    // MB_ERR_INVALID_CHARS makes bad bytes fail rather than become replacement characters;
    // capacity MAX_PATH - 1 leaves room for the terminator written next.
    const int converted = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, int(units), name, MAX_PATH - 1);
    if (converted <= 0) return NAME_REFUSED;
    name[converted] = 0;
    *length = SIZE_T(converted);
    return NAME_TAKEN;
}

// Bytes of a code page name, its terminator included; 0 when it has no exact
// code page form (a '?' standing in for a character names another file).
int code_page_bytes(const WCHAR* path, char* text, int capacity) {
    BOOL guessed = FALSE;
    // A length of -1 counts the terminator; with null text and capacity 0 the call only measures.
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, text, capacity, nullptr, &guessed);
    return bytes > 0 && !guessed ? bytes : 0;
}

}  // namespace

int path_list_count(const WCHAR* paths) {
    int count = 0;
    for (; paths && *paths; paths += units_of(paths) + 1) ++count;
    return count;
}

std::size_t path_list_units(const WCHAR* paths) {
    std::size_t units = 0;
    while (paths[units]) units += units_of(paths + units) + 1;
    // Example: a, bc, then the empty string: 2 + 3 units, plus 1, gives 6.
    return units + 1;
}

HGLOBAL path_list_of(const WCHAR* path) {
    const std::size_t units = units_of(path);
    // GMEM_ZEROINIT leaves two zero units beyond the path, ending it and the list.
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (units + 2) * sizeof(WCHAR));
    auto* out = list ? static_cast<WCHAR*>(GlobalLock(list)) : nullptr;
    if (!out) {
        if (list) GlobalFree(list);
        return nullptr;
    }
    std::memcpy(out, path, units * sizeof(WCHAR));
    GlobalUnlock(list);
    return list;
}

HGLOBAL BuildDropFilesAs(const WCHAR* paths, int wide) {
    // Header plus the final terminator. Example, wide with a and bc: 20 + 2 + 4 + 6 = 32 bytes.
    SIZE_T bytes = kDropFilesHeader + (wide ? sizeof(WCHAR) : 1);
    for (const WCHAR* path = paths; *path; path += units_of(path) + 1) {
        if (wide) {
            bytes += (units_of(path) + 1) * sizeof(WCHAR);
            continue;
        }
        const int needed = code_page_bytes(path, nullptr, 0);
        // One name without an exact code page form fails the whole block.
        if (!needed) return nullptr;
        bytes += SIZE_T(needed);
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    auto* data = static_cast<BYTE*>(GlobalLock(block));
    if (!data) {
        GlobalFree(block);
        return nullptr;
    }
    // pFiles: names start right after the header; pt and fNC stay zero.
    put_dword(data, kDropFilesHeader);
    put_dword(data + 16, wide ? 1 : 0);
    SIZE_T at = kDropFilesHeader;
    for (const WCHAR* path = paths; *path; path += units_of(path) + 1) {
        if (wide) {
            const SIZE_T size = (units_of(path) + 1) * sizeof(WCHAR);
            std::memcpy(data + at, path, size);
            at += size;
            continue;
        }
        const int written = code_page_bytes(path, reinterpret_cast<char*>(data + at), int(bytes - at));
        if (!written) {
            GlobalUnlock(block);
            GlobalFree(block);
            return nullptr;
        }
        at += SIZE_T(written);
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
    // A block too short for a header gives 0 here; pFiles must lie past the header and within the
    // block.
    if (first < kDropFilesHeader || first > size) {
        GlobalUnlock(drop);
        return nullptr;
    }
    int wide = get_dword(block + 16) != 0;
    WCHAR name[MAX_PATH];
    SIZE_T length = 0;
    // First the size, then the names from the block's end backwards, so the
    // last name comes first.
    SIZE_T total = 1;
    SIZE_T pos = first;
    // Refused names add nothing; total's initial 1 is the final empty string.
    for (NameResult result; (result = next_name(block, size, &pos, wide, name, &length)) != NAME_END;)
        if (result == NAME_TAKEN) total += length + 1;
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total * sizeof(WCHAR));
    auto* out = list ? static_cast<WCHAR*>(GlobalLock(list)) : nullptr;
    if (!out) {
        if (list) GlobalFree(list);
        GlobalUnlock(drop);
        return nullptr;
    }
    // Example: a then bc give total 6 and end 5; a lands at 3 and bc at 0.
    SIZE_T end = total - 1;
    pos = first;
    for (NameResult result; (result = next_name(block, size, &pos, wide, name, &length)) != NAME_END;) {
        if (result != NAME_TAKEN) continue;
        end -= length + 1;
        std::memcpy(out + end, name, (length + 1) * sizeof(WCHAR));
    }
    GlobalUnlock(list);
    GlobalUnlock(drop);
    return list;
}

int path_list_empty(HGLOBAL paths) {
    const WCHAR* list = paths ? static_cast<const WCHAR*>(GlobalLock(paths)) : nullptr;
    // A null handle or a failed lock counts as empty.
    int empty = !list || !list[0];
    if (list) GlobalUnlock(paths);
    return empty;
}
