#include "shell/shell_names.h"

#include <cstring>

#include "shell/item_id_list.h"

namespace {

// Copies text of at most available bytes (its terminator among them) into
// name; 0 when no terminator comes within them or the text would not fit.
int copy_name(const char* text, size_t available, char* name) {
    const size_t length = strnlen(text, available);
    if (length == available || length >= MAX_PATH) return 0;
    std::memcpy(name, text, length + 1);
    return 1;
}

}  // namespace

int display_name_of(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, char* name) {
    name[0] = 0;
    if (!folder) return 0;
    STRRET text{};
    if (folder->GetDisplayNameOf(item, flags, &text) != S_OK) return 0;
    int ok = 0;
    switch (text.uType) {
    case STRRET_WSTR:
        if (text.pOleStr) {
            ok = WideCharToMultiByte(CP_ACP, 0, text.pOleStr, -1, name, MAX_PATH, nullptr, nullptr) > 0;
            shell_free(text.pOleStr);
        }
        break;
    case STRRET_OFFSET: {
        // The text lives inside the item's own list: read no further than it.
        const UINT size = pidl_size(item);
        if (text.uOffset < size) {
            ok = copy_name(reinterpret_cast<const char*>(item) + text.uOffset, size - text.uOffset, name);
        }
        break;
    }
    case STRRET_CSTR:
        ok = copy_name(text.cStr, sizeof text.cStr, name);
        break;
    default:
        break;
    }
    if (!ok) name[0] = 0;
    return ok;
}

LPITEMIDLIST parse_display_name(IShellFolder* folder, const char* name) {
    if (!folder || !name) return nullptr;
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, -1, wide, MAX_PATH)) return nullptr;
    LPITEMIDLIST list = nullptr;
    ULONG eaten = 0;
    if (FAILED(folder->ParseDisplayName(nullptr, nullptr, wide, &eaten, &list, nullptr))) {
        if (list) shell_free(list);
        return nullptr;
    }
    return list;
}

int shell_file_info(SHFILEINFOA* info, LPCITEMIDLIST folder, LPCITEMIDLIST item, UINT flags) {
    LPITEMIDLIST joined = pidl_concat(folder, item);
    if (!joined) return 0;
    const DWORD_PTR result = SHGetFileInfoA(reinterpret_cast<LPCSTR>(joined), 0, info, sizeof *info, flags | SHGFI_PIDL);
    shell_free(joined);
    return result != 0;
}

int shell_icon_index(LPCITEMIDLIST folder, LPCITEMIDLIST item, UINT flags) {
    SHFILEINFOA info{};
    if (!shell_file_info(&info, folder, item, flags)) return -1;
    return info.iIcon;
}
