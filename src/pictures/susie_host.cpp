#include "pictures/susie_host.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The list's lock is held by every function that touches its entries, for
// the whole of a read: a plug-in is never unloaded, nor loaded twice, while
// another thread is inside it. The lock is recursive, so a function holding
// it may call another one that takes it.
struct PluginList {
    CRITICAL_SECTION lock;
    PluginEntry** entries;  // GlobalAlloc block of capacity pointers
    int count;
    int capacity;
};

PluginList* plugin_list = nullptr;

namespace {

class ListLock {
public:
    explicit ListLock(const PluginList* list) : list_(const_cast<PluginList*>(list)) {
        EnterCriticalSection(&list_->lock);
    }
    ~ListLock() { LeaveCriticalSection(&list_->lock); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    PluginList* list_;
};

struct ExportName {
    const char* name;
    FARPROC PluginEntry::*field;
};
constexpr ExportName exports[] = {
    {"GetPluginInfo", &PluginEntry::GetPluginInfo},   {"IsSupported", &PluginEntry::IsSupported},
    {"ConfigurationDlg", &PluginEntry::ConfigurationDlg}, {"GetPictureInfo", &PluginEntry::GetPictureInfo},
    {"GetPicture", &PluginEntry::GetPicture},         {"GetPreview", &PluginEntry::GetPreview},
    {"GetArchiveInfo", &PluginEntry::GetArchiveInfo}, {"GetFileInfo", &PluginEntry::GetFileInfo},
    {"GetFile", &PluginEntry::GetFile},
};

// What IsSupported sees of the file.
constexpr DWORD first_bytes_size = 2176;

// A looked-up export as the function it is; through void (*)() because that
// is the one pointer type GCC lets stand for any other without a warning.
template <class Function>
Function entry_point(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Byte by byte a 0x5C may be the trail byte of a double-byte character.
int ends_with_backslash(const char* text) {
    int last = 0;
    for (const char* p = text; *p;) {
        if (IsDBCSLeadByte(BYTE(*p)) && p[1]) {
            last = 0;
            p += 2;
        } else {
            last = *p == '\\';
            ++p;
        }
    }
    return last;
}

// Appends text to path (MAX_PATH bytes); 0, path unchanged, when it would
// not fit.
int append(char* path, const char* text) {
    const std::size_t have = std::strlen(path), add = std::strlen(text);
    if (add >= MAX_PATH - have) return 0;
    std::memcpy(path + have, text, add + 1);
    return 1;
}

int append_separator(char* path) {
    if (!path[0] || ends_with_backslash(path)) return 1;
    return append(path, "\\");
}

// The executable's folder, without a trailing backslash.
int korvane_folder(char* folder) {
    const DWORD length = GetModuleFileNameA(nullptr, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    char* last = nullptr;
    for (char* p = folder; *p;) {
        if (IsDBCSLeadByte(BYTE(*p)) && p[1]) {
            p += 2;
        } else {
            if (*p == '\\') last = p;
            ++p;
        }
    }
    if (last) *last = 0;
    return 1;
}

// A value of two characters or more that starts with neither a backslash (a
// UNC path, or the root of the current drive) nor a drive lies in Korvane's
// own folder.
int is_relative_value(const char* value) {
    return value[0] && value[1] && value[0] != '\\' && value[1] != ':';
}

// The folder to search, absolute and ending in a backslash. A plug-in is
// loaded by this path, never through the DLL search order (current
// directory, PATH), which could find another file of the same name first.
// Values that stay relative (empty, one character, "\dir", "C:dir") are
// taken against the current directory, where the search looks.
int search_folder(const char* value, char* full) {
    char joined[MAX_PATH] = "";
    if (is_relative_value(value)) {
        if (!korvane_folder(joined) || !append(joined, "\\") || !append(joined, value)) return 0;
    } else if (!append(joined, value[0] ? value : ".")) {
        return 0;
    }
    const DWORD length = GetFullPathNameA(joined, MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH && append_separator(full);
}

// "*.spi" also finds names whose short name ends so (x.spi_old is X~1.SPI):
// only names that really end in the extension count.
int has_extension(const char* name, const char* extension) {
    const std::size_t length = std::strlen(name), tail = std::strlen(extension);
    if (length < tail) return 0;
    for (std::size_t i = 0; i < tail; ++i) {
        char c = name[length - tail + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != extension[i]) return 0;
    }
    return 1;
}

// Fills both paths of a fresh entry; 0 when either would not fit.
int set_entry_paths(PluginEntry* entry, const char* value, const char* full, const char* name) {
    entry->path[0] = 0;
    entry->load_path[0] = 0;
    return append(entry->path, value) && append_separator(entry->path) && append(entry->path, name) &&
           append(entry->load_path, full) && append(entry->load_path, name);
}

int list_append(PluginList* list, PluginEntry* entry) {
    if (list->count == list->capacity) {
        if (list->capacity > 0x100000) return 0;
        const int capacity = list->capacity ? list->capacity * 2 : 8;
        auto** grown = static_cast<PluginEntry**>(GlobalAlloc(GPTR, std::size_t(capacity) * sizeof(PluginEntry*)));
        if (!grown) return 0;
        if (list->entries) {
            std::memcpy(grown, list->entries, std::size_t(list->count) * sizeof(PluginEntry*));
            GlobalFree(list->entries);
        }
        list->entries = grown;
        list->capacity = capacity;
    }
    list->entries[list->count++] = entry;
    return 1;
}

// Appends the files of one pattern (full ends in a backslash) that load.
void add_plugins(PluginList* list, const char* value, const char* full, const char* extension) {
    char pattern[MAX_PATH] = "";
    if (!append(pattern, full) || !append(pattern, "*") || !append(pattern, extension)) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    PluginEntry* entry = nullptr;  // reused until one loads
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!has_extension(found.cFileName, extension)) continue;
        if (!entry) entry = static_cast<PluginEntry*>(GlobalAlloc(GPTR, sizeof(PluginEntry)));
        if (!entry) break;
        std::memset(entry, 0, sizeof *entry);
        if (!set_entry_paths(entry, value, full, found.cFileName)) continue;
        if (!plugin_load(entry)) continue;
        if (!list_append(list, entry)) {
            plugin_unload(entry);
            continue;
        }
        entry = nullptr;
    } while (FindNextFileA(search, &found));
    if (entry) GlobalFree(entry);
    FindClose(search);
}

// The index of the first entry from start on that accepts the file, or -1.
// *loaded_here: this call loaded it, and the caller unloads it after use.
// Called with the list's lock held.
int plugin_find(PluginList* list, int start, const wchar_t* path, const char* name, int* loaded_here) {
    *loaded_here = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    // Zeros after a shorter file.
    BYTE first_bytes[first_bytes_size] = {};
    DWORD total = 0, got = 0;
    BOOL read = TRUE;
    while (total < first_bytes_size &&
           (read = ReadFile(file, first_bytes + total, first_bytes_size - total, &got, nullptr)) && got) {
        total += got;
    }
    CloseHandle(file);
    if (!read) return -1;

    for (int i = std::max(start, 0); i < list->count; ++i) {
        PluginEntry* entry = list->entries[i];
        int loaded = 0;
        if (!entry->module) {
            if (!plugin_load(entry)) continue;
            loaded = 1;
        }
        // Plug-ins without GetPicture (archive plug-ins) are never asked.
        if (entry->IsSupported && entry->GetPicture &&
            entry_point<SusieIsSupported>(entry->IsSupported)(name, first_bytes)) {
            *loaded_here = loaded;
            return i;
        }
        if (loaded) plugin_unload(entry);
    }
    return -1;
}

std::uint64_t magnitude(LONG value) {
    return value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
}

// The plug-in's picture as a PackedDib. Both blocks come from outside code:
// every size in the header is checked against the blocks, and an answer
// whose blocks do not hold the colours and pixels it claims is refused (drawn,
// it would be a black picture of the claimed size), as is a picture larger
// than Korvane makes.
PackedDib repack(const BYTE* info, std::size_t info_bytes, const BYTE* pixels, std::size_t pixel_bytes) {
    if (info_bytes < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, info, sizeof header);
    packed_dib_fix_header(&header);
    const unsigned bits = header.biBitCount;
    // Smaller headers are laid out differently; bit count 0 is a compressed
    // picture (JPEG, PNG) that Korvane cannot draw.
    if (header.biSize < sizeof header || !packed_dib_bit_count_is_valid(bits)) return nullptr;

    // The colour table follows the header the plug-in delivered. Masks sit
    // at offset 40 both after a 40-byte header and inside a longer one.
    std::uint64_t table_offset = header.biSize;
    std::uint64_t entries = 0;
    if (bits <= 8) {
        entries = std::min<std::uint64_t>(header.biClrUsed, std::uint64_t(1) << bits);
    } else if (header.biCompression == BI_BITFIELDS) {
        entries = 3;
        table_offset = 40;
    }
    std::uint64_t image = 0;
    if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS) {
        // The size the rows need, whatever biSizeImage says.
        const std::uint64_t row = packed_dib_row_bytes(std::uint32_t(magnitude(header.biWidth)), bits);
        const std::uint64_t rows = magnitude(header.biHeight);
        if (row && rows > packed_dib_max_bytes / row) return nullptr;
        image = row * rows;
    } else {
        image = header.biSizeImage;
    }
    if (image > packed_dib_max_bytes || image > pixel_bytes) return nullptr;
    if (table_offset + 4 * entries > info_bytes) return nullptr;

    const std::size_t table_bytes = std::size_t(4 * entries);
    PackedDib packed = GlobalAlloc(GPTR, sizeof header + table_bytes + std::size_t(image));
    if (!packed) return nullptr;
    header.biSize = sizeof header;
    header.biClrUsed = DWORD(entries);
    header.biSizeImage = DWORD(image);
    BYTE* out = static_cast<BYTE*>(packed);
    std::memcpy(out, &header, sizeof header);
    std::memcpy(out + sizeof header, info + table_offset, table_bytes);
    std::memcpy(out + sizeof header + table_bytes, pixels, std::size_t(image));
    return packed;
}

int valid_block(HLOCAL block) { return block && LocalFlags(block) != LMEM_INVALID_HANDLE; }

}  // namespace

int WINAPI susie_progress(int, int, LONG_PTR) { return 0; }

int plugin_load(PluginEntry* entry) {
    // A second LoadLibrary would need a second FreeLibrary to unload it.
    if (entry->module) return 1;
    HMODULE module = nullptr;
    if (entry->load_path[0]) {
        // No system message box for a file that is not a loadable DLL.
        DWORD old_mode = 0;
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
        // The plug-in's own folder is searched for the DLLs it needs.
        module = LoadLibraryExA(entry->load_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        SetThreadErrorMode(old_mode, nullptr);
    }
    if (!module) {
        plugin_unload(entry);
        return 0;
    }
    entry->module = module;
    for (const ExportName& e : exports) entry->*e.field = GetProcAddress(module, e.name);
    return 1;
}

void plugin_unload(PluginEntry* entry) {
    if (entry->module) FreeLibrary(entry->module);
    entry->module = nullptr;
    for (const ExportName& e : exports) entry->*e.field = nullptr;
}

PluginList* plugins_new() {
    auto* list = static_cast<PluginList*>(GlobalAlloc(GPTR, sizeof(PluginList)));
    if (list) InitializeCriticalSection(&list->lock);
    return list;
}

void plugins_free(PluginList* list) {
    if (!list) return;
    {
        ListLock lock(list);
        for (int i = 0; i < list->count; ++i) {
            plugin_unload(list->entries[i]);
            GlobalFree(list->entries[i]);
        }
        if (list->entries) GlobalFree(list->entries);
        list->entries = nullptr;
        list->count = list->capacity = 0;
    }
    DeleteCriticalSection(&list->lock);
    GlobalFree(list);
}

int load_plugin_list(const char* folder, PluginList* list) {
    if (!list || !folder) return 0;
    ListLock lock(list);
    char full[MAX_PATH];
    if (search_folder(folder, full)) {
        add_plugins(list, folder, full, ".spi");
#ifdef _WIN64
        // 32-bit plug-ins do not load into a 64-bit process; 64-bit ones of
        // the same interface are named *.sph.
        add_plugins(list, folder, full, ".sph");
#endif
    }
    return list->count > 0;
}

PluginList* plugins_for_settings(int use, const char* folder) {
    if (use != 1) return nullptr;
    PluginList* list = plugins_new();
    load_plugin_list(folder, list);
    plugins_unload_all(list);
    return list;
}

void plugins_load_all(PluginList* list) {
    if (!list) return;
    ListLock lock(list);
    for (int i = 0; i < list->count; ++i) plugin_load(list->entries[i]);
}

void plugins_unload_all(PluginList* list) {
    if (!list) return;
    ListLock lock(list);
    for (int i = 0; i < list->count; ++i) plugin_unload(list->entries[i]);
}

int plugin_count(const PluginList* list) {
    if (!list) return 0;
    ListLock lock(list);
    return list->count;
}

const PluginEntry* plugin_at(const PluginList* list, int index) {
    if (!list) return nullptr;
    ListLock lock(list);
    return index >= 0 && index < list->count ? list->entries[index] : nullptr;
}

int susie_file_name(const wchar_t* path, char name[MAX_PATH]) {
    auto exact = [name](const wchar_t* wide) {
        BOOL guessed = FALSE;
        const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, name, MAX_PATH, nullptr, &guessed);
        return bytes > 0 && !guessed;
    };
    if (exact(path)) return 1;
    wchar_t short_path[MAX_PATH];
    const DWORD units = GetShortPathNameW(path, short_path, MAX_PATH);
    if (units > 0 && units < MAX_PATH && exact(short_path)) return 1;
    name[0] = '\0';
    return 0;
}

PackedDib susie_read_picture(PluginList* list, const PathChar* path) {
    char name[MAX_PATH];
    if (!list || !path || !susie_file_name(path, name)) return nullptr;
    ListLock lock(list);
    for (int start = 0; start < list->count;) {
        int loaded_here = 0;
        const int index = plugin_find(list, start, path, name, &loaded_here);
        if (index < 0) return nullptr;
        PluginEntry* entry = list->entries[index];
        HLOCAL info = nullptr, pixels = nullptr;
        const int result = entry_point<SusieGetPicture>(entry->GetPicture)(name, 0, 0, &info, &pixels, susie_progress, 0);
        const int succeeded = result == 0 && valid_block(info) && valid_block(pixels);
        PackedDib packed = nullptr;
        if (succeeded) {
            const auto* info_bytes = static_cast<const BYTE*>(LocalLock(info));
            const auto* pixel_bytes = static_cast<const BYTE*>(LocalLock(pixels));
            if (info_bytes && pixel_bytes) packed = repack(info_bytes, LocalSize(info), pixel_bytes, LocalSize(pixels));
            if (info_bytes) LocalUnlock(info);
            if (pixel_bytes) LocalUnlock(pixels);
        }
        // After a successful call the blocks are Korvane's, even when one of
        // them is missing.
        if (result == 0) {
            if (valid_block(info)) LocalFree(info);
            if (valid_block(pixels)) LocalFree(pixels);
        }
        if (loaded_here) plugin_unload(entry);
        if (succeeded) return packed;
        start = index + 1;
    }
    return nullptr;
}
