#include "shell/shell_names.h"

#include <cstring>
#include <string>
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

namespace {

// Some shells keep a parsing name in a MAX_PATH buffer and cut a longer one
// without a word (Wine does, at MAX_PATH - 1 units): a name that long is the
// item's own path only when made anew.
bool may_be_cut(const WCHAR* path) { return wide_length(path) >= MAX_PATH - 1; }

// The shell's parsing name when it is a file-system path; null otherwise.
WCHAR* parsing_path(IShellFolder* folder, LPCITEMIDLIST item) {
    WCHAR* path = display_name_block(folder, item, SHGDN_FORPARSING);
    if (path && !is_file_system_path(path)) {
        shell_free(path);
        path = nullptr;
    }
    return path;
}

// The last element's own name in its folder (the parent list, not the
// desktop), as the file system has it; empty when there is none.
std::wstring own_name_in_parent(IShellFolder* desktop, LPCITEMIDLIST parent, LPCITEMIDLIST last) {
    ComRef<IShellFolder> folder;
    if (FAILED(desktop->BindToObject(parent, nullptr, IID_IShellFolder, folder.put_void())) || !folder) return {};
    WCHAR* block = display_name_block(folder.get(), last, SHGDN_INFOLDER | SHGDN_FORPARSING);
    std::wstring name = block ? std::wstring(block) : std::wstring();
    if (block) shell_free(block);
    // A name with a separator would be a path of its own.
    if (name.find(L'\\') != std::wstring::npos) name.clear();
    return name;
}

// The exact path of an absolute list: the shell's parsing name where it
// cannot have been cut, else the nearest ancestor's that cannot, followed by
// each element's own name. Empty when there is no such path or it would not
// fit kMaxPathUnits.
std::wstring exact_path_of(IShellFolder* desktop, LPCITEMIDLIST absolute) {
    ComRef<IMalloc> allocator = shell_allocator();
    if (!allocator || !absolute || absolute->mkid.cb == 0) return {};
    std::vector<std::wstring> names;  // nearest first
    std::wstring path;
    LPITEMIDLIST list = pidl_copy(allocator.get(), absolute);
    while (list && path.empty()) {
        WCHAR* whole = parsing_path(desktop, list);
        if (whole && !may_be_cut(whole)) path = whole;
        if (whole) shell_free(whole);
        if (!path.empty()) break;
        // A drive or share is never that long: only a folder's entry is
        // made anew.
        LPITEMIDLIST parent = pidl_parent(allocator.get(), list);
        std::wstring name;
        if (parent && parent->mkid.cb) name = own_name_in_parent(desktop, parent, pidl_last(list));
        allocator->Free(list);
        list = nullptr;
        if (name.empty()) {
            if (parent) allocator->Free(parent);
            return {};
        }
        names.push_back(std::move(name));
        list = parent;
    }
    if (list) allocator->Free(list);
    for (auto name = names.rbegin(); name != names.rend() && !path.empty(); ++name) {
        if (path.back() != L'\\') path += L'\\';
        path += *name;
    }
    if (path.size() >= std::size_t(kMaxPathUnits)) path.clear();
    return path;
}

}  // namespace

WCHAR* item_path_of(IShellFolder* folder, LPCITEMIDLIST item) {
    WCHAR* path = parsing_path(folder, item);
    if (!path || !may_be_cut(path)) return path;
    shell_free(path);
    // Made anew from the folder's own list and the item's.
    ComRef<IPersistFolder2> persist;
    ComRef<IShellFolder> desktop;
    LPITEMIDLIST folder_list = nullptr;
    if (FAILED(folder->QueryInterface(IID_IPersistFolder2, persist.put_void())) || !persist ||
        FAILED(persist->GetCurFolder(&folder_list)) || !folder_list || FAILED(SHGetDesktopFolder(desktop.put())))
        return nullptr;
    LPITEMIDLIST absolute = pidl_concat(folder_list, item);
    shell_free(folder_list);
    const std::wstring exact = absolute ? exact_path_of(desktop.get(), absolute) : std::wstring();
    shell_free(absolute);
    if (exact.empty()) return nullptr;
    auto* block = static_cast<WCHAR*>(shell_alloc_zeroed((exact.size() + 1) * sizeof(WCHAR)));
    if (block) wide_copy(exact.c_str(), block, exact.size() + 1);
    return block;
}

int folder_path_of(LPCITEMIDLIST absolute, WCHAR* path, int units) {
    if (units > 0) path[0] = 0;
    if (!absolute || absolute->mkid.cb == 0) {
        // The desktop's own folder: the one list the desktop cannot name.
        WCHAR desktop[MAX_PATH];
        return SHGetPathFromIDListW(absolute, desktop) && is_file_system_path(desktop) &&
               wide_copy(desktop, path, std::size_t(units));
    }
    ComRef<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.put())) || !desktop) return 0;
    const std::wstring exact = exact_path_of(desktop.get(), absolute);
    return !exact.empty() && units > 0 && wide_copy(exact.c_str(), path, std::size_t(units));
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
