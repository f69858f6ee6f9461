#include "shell/shell_names.h"

#include <cstring>
#include <vector>

#include "shell/code_page_text.h"
#include "shell/item_id_list.h"
#include "shell/wide_path.h"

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

namespace {

// The shell's answer as UTF-16 in a block of the task allocator; null when
// there is none.
WCHAR* display_name_block(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags) {
    if (!folder) return nullptr;
    STRRET text{};
    if (folder->GetDisplayNameOf(item, flags, &text) != S_OK) return nullptr;
    if (text.uType == STRRET_WSTR) return text.pOleStr;
    char ansi[MAX_PATH];
    int ok = 0;
    if (text.uType == STRRET_OFFSET) {
        // The text lives inside the item's own list: read no further than it.
        const UINT size = pidl_size(item);
        if (text.uOffset < size)
            ok = copy_name(reinterpret_cast<const char*>(item) + text.uOffset, size - text.uOffset, ansi);
    } else if (text.uType == STRRET_CSTR) {
        ok = copy_name(text.cStr, sizeof text.cStr, ansi);
    }
    if (!ok) return nullptr;
    auto* wide = static_cast<WCHAR*>(shell_alloc_zeroed(MAX_PATH * sizeof(WCHAR)));
    if (wide && !wide_from_code_page(ansi, wide, MAX_PATH)) {
        shell_free(wide);
        wide = nullptr;
    }
    return wide;
}

}  // namespace

int display_name_wide(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, WCHAR* name, int units) {
    if (units > 0) name[0] = 0;
    WCHAR* block = display_name_block(folder, item, flags);
    if (!block) return 0;
    const int ok = units > 0 && wide_copy(block, name, std::size_t(units));
    shell_free(block);
    return ok;
}

int display_name_of(IShellFolder* folder, LPCITEMIDLIST item, DWORD flags, char* name) {
    name[0] = '\0';
    WCHAR* block = display_name_block(folder, item, flags);
    if (!block) return 0;
    const int whole = code_page_shown(block, name, MAX_PATH);
    shell_free(block);
    if (!whole) name[0] = '\0';
    return whole;
}

WCHAR* item_path_of(IShellFolder* folder, LPCITEMIDLIST item) {
    WCHAR* path = display_name_block(folder, item, SHGDN_FORPARSING);
    if (path && !is_file_system_path(path)) {
        shell_free(path);
        path = nullptr;
    }
    return path;
}

int folder_path_of(LPCITEMIDLIST absolute, WCHAR* path, int units) {
    if (units > 0) path[0] = 0;
    if (!absolute || absolute->mkid.cb == 0) {
        // The desktop's own folder: the one list the desktop cannot name.
        WCHAR desktop[MAX_PATH];
        return SHGetPathFromIDListW(absolute, desktop) && is_file_system_path(desktop) &&
               wide_copy(desktop, path, std::size_t(units));
    }
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return 0;
    WCHAR* block = item_path_of(desktop, absolute);
    desktop->Release();
    const int ok = block && units > 0 && wide_copy(block, path, std::size_t(units));
    if (block) shell_free(block);
    return ok;
}

LPITEMIDLIST parse_display_name(IShellFolder* folder, const WCHAR* name) {
    if (!folder || !name) return nullptr;
    // The shell may write into the name it parses.
    const std::size_t length = wide_length(name);
    if (length >= std::size_t(kMaxPathUnits)) return nullptr;
    std::vector<WCHAR> text(name, name + length + 1);
    LPITEMIDLIST list = nullptr;
    ULONG eaten = 0;
    if (FAILED(folder->ParseDisplayName(nullptr, nullptr, text.data(), &eaten, &list, nullptr))) {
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
