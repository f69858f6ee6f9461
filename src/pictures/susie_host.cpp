#include "pictures/susie_host.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pictures/outside_call.h"

// The list's lock is held by every function that touches its entries, but
// never across a call into a plug-in, which may take any time: a call holds
// a reference of its own on the plug-in's module instead, so that no unload
// frees the code under it. The lock is recursive, so a function holding it
// may call another one that takes it.
struct PluginList {
    CRITICAL_SECTION lock;
    PluginEntry** entries;  // GlobalAlloc block of capacity pointers
    int count;
    int capacity;
    // Runs that keep every entry loaded (plugins_load_all not yet undone):
    // a run left behind in a plug-in may overlap the next one.
    int holds;
    // The owner's and each run's; the last one frees the list.
    LONG references;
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

// What IsSupported is given: the file's first bytes, zeros after a shorter
// file. 0 when the file cannot be read (or is no regular file).
int read_first_bytes(const PathChar* path, BYTE* first_bytes) {
    std::FILE* file = open_picture_file(path);
    if (!file) return 0;
    std::memset(first_bytes, 0, first_bytes_size);
    std::fread(first_bytes, 1, first_bytes_size, file);
    const int read = !std::ferror(file);
    std::fclose(file);
    return read;
}

// One plug-in taken out of the list for calls made without its lock: the
// two entry points, and a reference of the call's own on the module.
struct PluginCall {
    HMODULE pin;
    SusieIsSupported is_supported;
    SusieGetPicture get_picture;
    int loaded_here;  // loaded for this call, and unloaded after it
};

// The entry at index ready for a call: loaded (here, when it was not) and
// pinned. 0 when it does not load, cannot be pinned, or lacks IsSupported
// or GetPicture (archive plug-ins are never asked).
int plugin_call_begin(PluginList* list, int index, PluginCall* call) {
    ListLock lock(list);
    if (index >= list->count) return 0;
    PluginEntry* entry = list->entries[index];
    call->loaded_here = 0;
    if (!entry->module) {
        if (!plugin_load(entry)) return 0;
        call->loaded_here = 1;
    }
    if (entry->IsSupported && entry->GetPicture &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(entry->module),
                           &call->pin)) {
        call->is_supported = entry_point<SusieIsSupported>(entry->IsSupported);
        call->get_picture = entry_point<SusieGetPicture>(entry->GetPicture);
        return 1;
    }
    if (call->loaded_here) plugin_unload(entry);
    return 0;
}

void plugin_call_end(PluginList* list, int index, const PluginCall& call) {
    ListLock lock(list);
    FreeLibrary(call.pin);
    // A run that began meanwhile keeps it loaded until its end.
    if (call.loaded_here && list->holds == 0) plugin_unload(list->entries[index]);
}

// IsSupported through the thread's gate (a decoder's calls wait for their
// turn there): 1 when the plug-in takes the file. *left_behind tells that
// the thread was left behind meanwhile.
int plugin_takes(const PluginCall& call, const char* name, BYTE* first_bytes, int* left_behind) {
    *left_behind = !outside_call_begin();
    if (*left_behind) return 0;
    const int supported = call.is_supported(name, first_bytes);
    *left_behind = !outside_call_end();
    return supported && !*left_behind;
}

// GetPicture from a plug-in that took the file: the picture, or null; a
// picture that arrives after the thread was left behind is dropped.
PackedDib plugin_picture(const PluginCall& call, const char* name, int* left_behind) {
    HLOCAL info = nullptr, pixels = nullptr;
    *left_behind = !outside_call_begin();
    if (*left_behind) return nullptr;
    const int result = call.get_picture(name, 0, 0, &info, &pixels, susie_progress, 0);
    *left_behind = !outside_call_end();
    PackedDib packed = nullptr;
    if (result == 0 && valid_block(info) && valid_block(pixels) && !*left_behind) {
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
    return packed;
}

// The first plug-in from index `from` on that takes the file, made ready
// for a call (*call, to be ended with plugin_call_end); -1 when none does
// or the thread was left behind.
int plugin_find(PluginList* list, int from, const char* name, BYTE* first_bytes, PluginCall* call, int* left_behind) {
    *left_behind = 0;
    for (int index = from; index < plugin_count(list); ++index) {
        if (!plugin_call_begin(list, index, call)) continue;
        if (plugin_takes(*call, name, first_bytes, left_behind)) return index;
        plugin_call_end(list, index, *call);
        if (*left_behind) return -1;
    }
    return -1;
}

void destroy_list(PluginList* list) {
    for (int i = 0; i < list->count; ++i) {
        plugin_unload(list->entries[i]);
        GlobalFree(list->entries[i]);
    }
    if (list->entries) GlobalFree(list->entries);
    DeleteCriticalSection(&list->lock);
    GlobalFree(list);
}

}  // namespace

// Asks a plug-in that listens to give up once nobody waits for its answer.
int WINAPI susie_progress(int, int, LONG_PTR) { return outside_call_left_behind(); }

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
    if (!list) return nullptr;
    InitializeCriticalSection(&list->lock);
    list->references = 1;
    return list;
}

void plugins_free(PluginList* list) {
    if (!list) return;
    {
        // A call still inside a plug-in keeps its module by its own reference.
        ListLock lock(list);
        for (int i = 0; i < list->count; ++i) plugin_unload(list->entries[i]);
    }
    plugins_release(list);
}

void plugins_retain(PluginList* list) {
    if (list) InterlockedIncrement(&list->references);
}

void plugins_release(PluginList* list) {
    if (list && InterlockedDecrement(&list->references) == 0) destroy_list(list);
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
    ++list->holds;
    for (int i = 0; i < list->count; ++i) plugin_load(list->entries[i]);
}

void plugins_hold(PluginList* list) {
    if (!list) return;
    ListLock lock(list);
    ++list->holds;
}

void plugins_unload_all(PluginList* list) {
    if (!list) return;
    ListLock lock(list);
    if (list->holds > 0) --list->holds;
    if (list->holds > 0) return;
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

PackedDib susie_read_picture(PluginList* list, const PathChar* path, const std::atomic<int>* stop, int* given_up) {
    int behind = 0;
    int* left_behind = given_up ? given_up : &behind;
    *left_behind = 0;
    char name[MAX_PATH];
    BYTE first_bytes[first_bytes_size];
    if (!list || !path || !susie_file_name(path, name) || !read_first_bytes(path, first_bytes)) return nullptr;
    // A plug-in that takes the file but fails to decode it does not end the search.
    PluginCall call{};
    for (int index = plugin_find(list, 0, name, first_bytes, &call, left_behind); index >= 0;
         index = plugin_find(list, index + 1, name, first_bytes, &call, left_behind)) {
        PackedDib packed = plugin_picture(call, name, left_behind);
        plugin_call_end(list, index, call);
        if (packed || *left_behind) return packed;
        if (stop && *stop) {
            *left_behind = 1;
            return nullptr;
        }
    }
    return nullptr;
}
