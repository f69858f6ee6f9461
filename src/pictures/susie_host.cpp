#include "pictures/susie_host.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pictures/plugin_host_client.h"

// A host process of the list's, and whether a read is using it.
struct PluginHostSlot {
    PluginHost host;
    int busy;
};

namespace {

using HostSlot = PluginHostSlot;

struct HostPool {
    HostSlot slots[plugin_hosts_most];
    int slot_count;
    int cannot_start;  // tried and failed: its plug-ins are not used
    int started;       // a host of this kind has started at least once
};

// A plug-in that faulted or did not answer on a file: not asked for that
// file again while the file is the same.
struct FailedRead {
    std::wstring path;
    std::uint64_t size;
    std::uint64_t write_time;
    int index;
};

}  // namespace

// The lock is held by every function that touches the entries or the
// hosts' slots, but never across a host's start or a request, which may
// take any time: a slot marked busy is the read's own meanwhile. The lock is
// recursive, so a function holding it may call another one that takes it.
struct PluginList {
    CRITICAL_SECTION lock;
    std::vector<PluginEntry> entries;
    int holds;  // worker runs using the hosts
    // The owner's and each run's; the last one frees the list.
    LONG references;
    int owner_gone;
    HostPool pools[plugin_host_kinds];
    int starts;
    DWORD answer_bound_ms;
    std::vector<FailedRead> failed;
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

constexpr int own_bits = int(sizeof(void*) * 8);

int kind_of(const PluginEntry& entry) { return entry.bits == own_bits ? plugin_host_own : plugin_host_32; }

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

// The size of the DLL at path from its headers, read as bytes (no code of
// it runs): 32 or 64, or 0 for a file that is no DLL of a size a host of
// this Korvane loads.
int dll_bits(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BYTE dos[64];
    BYTE pe[24];
    DWORD read = 0;
    int bits = 0;
    if (ReadFile(file, dos, sizeof dos, &read, nullptr) && read == sizeof dos && dos[0] == 'M' && dos[1] == 'Z') {
        LONG at = 0;
        std::memcpy(&at, dos + 0x3C, 4);
        if (at >= 64 && SetFilePointer(file, at, nullptr, FILE_BEGIN) == DWORD(at) &&
            ReadFile(file, pe, sizeof pe, &read, nullptr) && read == sizeof pe && std::memcmp(pe, "PE\0\0", 4) == 0) {
            const unsigned machine = pe[4] | pe[5] << 8, characteristics = pe[22] | pe[23] << 8;
            if (characteristics & IMAGE_FILE_DLL) {
                if (machine == IMAGE_FILE_MACHINE_I386) bits = 32;
                if (machine == IMAGE_FILE_MACHINE_AMD64) bits = 64;
            }
        }
    }
    CloseHandle(file);
    // The 32-bit Korvane has no host for 64-bit plug-ins.
    return bits <= own_bits ? bits : 0;
}

// Fills both paths of a fresh entry; 0 when either would not fit.
int set_entry_paths(PluginEntry* entry, const char* value, const char* full, const char* name) {
    entry->path[0] = 0;
    entry->load_path[0] = 0;
    return append(entry->path, value) && append_separator(entry->path) && append(entry->path, name) &&
           append(entry->load_path, full) && append(entry->load_path, name);
}

// Appends the files of one pattern (full ends in a backslash) that are DLLs.
void add_plugins(PluginList* list, const char* value, const char* full, const char* extension) {
    char pattern[MAX_PATH] = "";
    if (!append(pattern, full) || !append(pattern, "*") || !append(pattern, extension)) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!has_extension(found.cFileName, extension)) continue;
        if (list->entries.size() >= 0x100000) break;
        PluginEntry entry{};
        if (!set_entry_paths(&entry, value, full, found.cFileName)) continue;
        entry.bits = dll_bits(entry.load_path);
        if (!entry.bits) continue;
        try {
            list->entries.push_back(entry);
        } catch (const std::bad_alloc&) {
            break;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}


// The folder of Korvane's own executable, ending in a backslash.
std::wstring program_folder() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof *path);
    if (length == 0 || length >= sizeof path / sizeof *path) return std::wstring();
    std::wstring folder(path, length);
    const std::size_t slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

const wchar_t* host_program_name(int kind) {
    return kind == plugin_host_own ? L"korvane-plugins.exe" : L"korvane-plugins32.exe";
}

// The entries a host of kind loads.
std::vector<PluginChannelEntry> channel_entries(const PluginList* list, int kind) {
    ListLock lock(list);
    std::vector<PluginChannelEntry> entries;
    for (std::size_t i = 0; i < list->entries.size(); ++i) {
        const PluginEntry& entry = list->entries[i];
        if (kind_of(entry) != kind || entry.left_out) continue;
        PluginChannelEntry channel{};
        channel.index = int(i);
        std::memcpy(channel.load_path, entry.load_path, sizeof channel.load_path);
        entries.push_back(channel);
    }
    return entries;
}

// Starts the slot's host; a plug-in whose start ended the host is left out
// and the host started again without it. 0 when it does not start (or
// stop was set).
int start_host(PluginList* list, int kind, HostSlot* slot, const std::atomic<int>* stop) {
    const std::wstring program = program_folder() + host_program_name(kind);
    for (;;) {
        const std::vector<PluginChannelEntry> entries = channel_entries(list, kind);
        int loading = -1;
        const int started = plugin_host_start(&slot->host, program.c_str(), entries.data(), int(entries.size()),
                                              plugin_host_start_ms, stop, &loading);
        ListLock lock(list);
        ++list->starts;
        if (started) return 1;
        if (loading < 0 || loading >= int(list->entries.size()) || list->entries[std::size_t(loading)].left_out)
            return 0;
        list->entries[std::size_t(loading)].left_out = 1;
    }
}

enum class Taken { Host, CannotStart, Stopped, Busy };

// A running host of kind for the caller alone, started when no idle one is
// running; while all are busy, waits (until stop) when wait is 1, else
// gives Busy.
Taken take_host(PluginList* list, int kind, const std::atomic<int>* stop, HostSlot** taken, int wait = 1) {
    HostPool& pool = list->pools[kind];
    for (;;) {
        HostSlot* slot = nullptr;
        {
            ListLock lock(list);
            if (pool.cannot_start) return Taken::CannotStart;
            HostSlot* idle_stopped = nullptr;
            for (int i = 0; i < pool.slot_count && !slot; ++i) {
                HostSlot& candidate = pool.slots[i];
                if (candidate.busy) continue;
                if (candidate.host.process) slot = &candidate;
                else if (!idle_stopped) idle_stopped = &candidate;
            }
            if (slot) {
                slot->busy = 1;
                *taken = slot;
                return Taken::Host;
            }
            if (!idle_stopped && pool.slot_count < plugin_hosts_most) idle_stopped = &pool.slots[pool.slot_count++];
            slot = idle_stopped;
            if (slot) slot->busy = 1;
        }
        if (slot) {
            if (start_host(list, kind, slot, stop)) {
                ListLock lock(list);
                pool.started = 1;
                *taken = slot;
                return Taken::Host;
            }
            ListLock lock(list);
            slot->busy = 0;
            if (stop && *stop) return Taken::Stopped;
            // One that started before may have been ended by a fault; a
            // kind that never started is not tried again.
            if (!pool.started) pool.cannot_start = 1;
            return Taken::CannotStart;
        }
        if (stop && *stop) return Taken::Stopped;
        if (!wait) return Taken::Busy;
        Sleep(5);
    }
}

void give_back(PluginList* list, HostSlot* slot) {
    ListLock lock(list);
    slot->busy = 0;
    if (list->owner_gone) plugin_host_end(&slot->host);
}

// Ends the idle hosts of each kind beyond keep.
void end_idle_hosts(PluginList* list, int keep) {
    ListLock lock(list);
    for (HostPool& pool : list->pools) {
        int kept = 0;
        for (int i = 0; i < pool.slot_count; ++i) {
            HostSlot& slot = pool.slots[i];
            if (slot.busy || !slot.host.process) continue;
            if (kept < keep) ++kept;
            else plugin_host_end(&slot.host);
        }
    }
}

// Identity of the file for the failed reads: its size and write time.
int file_identity(const PathChar* path, std::uint64_t* size, std::uint64_t* write_time) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
    *size = std::uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    *write_time = std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return 1;
}

// Looked up only once a read failed on some file: most lists have none.
struct FileIdentity {
    const PathChar* path;
    std::uint64_t size;
    std::uint64_t write_time;
    int looked_up;
    int known;
};

void look_up(FileIdentity* file) {
    if (file->looked_up) return;
    file->looked_up = 1;
    file->known = file_identity(file->path, &file->size, &file->write_time);
}

int failed_before(const PluginList* list, FileIdentity& file, int index) {
    ListLock lock(list);
    if (list->failed.empty()) return 0;
    look_up(&file);
    if (!file.known) return 0;
    for (const FailedRead& failed : list->failed)
        if (failed.index == index && failed.size == file.size && failed.write_time == file.write_time &&
            failed.path == file.path)
            return 1;
    return 0;
}

void note_failed(PluginList* list, FileIdentity& file, int index) {
    look_up(&file);
    if (!file.known) return;
    ListLock lock(list);
    try {
        list->failed.push_back({file.path, file.size, file.write_time, index});
    } catch (const std::bad_alloc&) {
    }
}

// An entry that may be asked for the file: of a kind whose host starts,
// loaded, and not known to fail on it.
int may_ask(const PluginList* list, FileIdentity& file, int index) {
    {
        ListLock lock(list);
        const PluginEntry& entry = list->entries[std::size_t(index)];
        if (entry.left_out || list->pools[kind_of(entry)].cannot_start) return 0;
    }
    return !failed_before(list, file, index);
}

void destroy_list(PluginList* list) {
    for (HostPool& pool : list->pools)
        for (int i = 0; i < pool.slot_count; ++i) plugin_host_end(&pool.slots[i].host);
    DeleteCriticalSection(&list->lock);
    delete list;
}

}  // namespace

PluginList* plugins_new() {
    auto* list = new (std::nothrow) PluginList{};
    if (!list) return nullptr;
    InitializeCriticalSection(&list->lock);
    list->references = 1;
    list->answer_bound_ms = plugin_host_answer_ms;
    return list;
}

void plugins_free(PluginList* list) {
    if (!list) return;
    {
        // A read still using a host ends it when it gives it back.
        ListLock lock(list);
        list->owner_gone = 1;
        end_idle_hosts(list, 0);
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
        // The 64-bit plug-ins of the same interface are named *.sph.
        add_plugins(list, folder, full, ".sph");
#endif
    }
    return !list->entries.empty();
}

PluginList* plugins_for_settings(int use, const char* folder) {
    if (use != 1) return nullptr;
    PluginList* list = plugins_new();
    load_plugin_list(folder, list);
    return list;
}

void plugins_hold(PluginList* list) {
    if (!list) return;
    ListLock lock(list);
    ++list->holds;
}

void plugins_let_go(PluginList* list) {
    if (!list) return;
    ListLock lock(list);
    if (list->holds > 0) --list->holds;
    if (list->holds == 0) end_idle_hosts(list, 1);
}

int plugin_count(const PluginList* list) {
    if (!list) return 0;
    ListLock lock(list);
    return int(list->entries.size());
}

const PluginEntry* plugin_at(const PluginList* list, int index) {
    if (!list) return nullptr;
    ListLock lock(list);
    return index >= 0 && index < int(list->entries.size()) ? &list->entries[std::size_t(index)] : nullptr;
}

int plugin_hosts_missing(PluginList* list) {
    if (!list) return 0;
    int missing = 0;
    for (int kind = 0; kind < plugin_host_kinds; ++kind) {
        int needed = 0;
        {
            ListLock lock(list);
            for (const PluginEntry& entry : list->entries) needed |= kind_of(entry) == kind;
        }
        if (!needed) continue;
        {
            ListLock lock(list);
            if (list->pools[kind].cannot_start) {
                missing |= 1 << kind;
                continue;
            }
            if (list->pools[kind].started) continue;
        }
        // Asked on the GUI thread: never waits for the decoders' hosts.
        HostSlot* slot = nullptr;
        const Taken taken = take_host(list, kind, nullptr, &slot, 0);
        if (taken == Taken::Host) give_back(list, slot);
        if (taken == Taken::CannotStart) missing |= 1 << kind;
    }
    return missing;
}

int plugin_host_starts(const PluginList* list) {
    if (!list) return 0;
    ListLock lock(list);
    return list->starts;
}

int plugin_hosts_running(const PluginList* list) {
    if (!list) return 0;
    ListLock lock(list);
    int running = 0;
    for (const HostPool& pool : list->pools)
        for (int i = 0; i < pool.slot_count; ++i)
            if (pool.slots[i].host.process && WaitForSingleObject(pool.slots[i].host.process, 0) == WAIT_TIMEOUT)
                ++running;
    return running;
}

void plugins_set_answer_bound(PluginList* list, DWORD bound_ms) {
    if (!list) return;
    ListLock lock(list);
    list->answer_bound_ms = bound_ms;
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

void susie_read_first_bytes(std::FILE* file, SusieFirstBytes* first_bytes) {
    std::memset(first_bytes->bytes, 0, sizeof first_bytes->bytes);
    first_bytes->read = 0;
    // A reader that refused the file may have left it anywhere, or in error.
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return;
    std::fread(first_bytes->bytes, 1, sizeof first_bytes->bytes, file);
    first_bytes->read = !std::ferror(file);
}

int susie_take_picture(PluginList* list, const PathChar* path, const SusieFirstBytes* first_bytes,
                       const std::atomic<int>* stop, int* given_up, SusiePicture* taken) {
    int stopped = 0;
    int* gave_up = given_up ? given_up : &stopped;
    *gave_up = 0;
    *taken = SusiePicture{};
    static thread_local PluginRequest request;
    if (!list || !path || !susie_file_name(path, request.name)) return 0;
    static thread_local SusieFirstBytes read_here;
    if (!first_bytes) {
        read_here.read = 0;
        if (std::FILE* file = open_picture_file(path)) {
            susie_read_first_bytes(file, &read_here);
            std::fclose(file);
        }
        first_bytes = &read_here;
    }
    // No regular file, or none that can be read: no plug-in is asked.
    if (!first_bytes->read) return 0;
    std::memcpy(request.first_bytes, first_bytes->bytes, sizeof request.first_bytes);
    FileIdentity file{path, 0, 0, 0, 0};
    DWORD bound_ms = 0;
    {
        ListLock lock(list);
        bound_ms = list->answer_bound_ms;
    }
    const int count = plugin_count(list);
    int asked_again = 0;
    // The plug-ins are asked in the list's order: each request covers the
    // next run of entries that one host holds.
    for (int from = 0; from < count;) {
        if (stop && *stop) {
            *gave_up = 1;
            return 0;
        }
        if (!may_ask(list, file, from)) {
            ++from;
            continue;
        }
        const int kind = kind_of(*plugin_at(list, from));
        int to = from + 1;
        while (to < count && kind_of(*plugin_at(list, to)) == kind && may_ask(list, file, to)) ++to;
        HostSlot* slot = nullptr;
        const Taken host_taken = take_host(list, kind, stop, &slot);
        if (host_taken == Taken::Stopped) {
            *gave_up = 1;
            return 0;
        }
        if (host_taken == Taken::CannotStart) {
            from = to;
            continue;
        }
        int index = -1;
        const PluginHostOutcome outcome =
            plugin_host_read(&slot->host, &request, from, to, bound_ms, stop, &taken->picture, &index);
        if (outcome == PluginHostOutcome::Picture) {
            // The host stays the caller's while it reads the pixels.
            taken->list = list;
            taken->slot = slot;
            return 1;
        }
        give_back(list, slot);
        const int blamed = index >= from && index < to ? index : -1;
        switch (outcome) {
        case PluginHostOutcome::Picture:
            break;
        case PluginHostOutcome::Stopped:
            *gave_up = 1;
            return 0;
        case PluginHostOutcome::Refused:
            // A plug-in that takes the file but fails to decode it does not end the search.
            from = blamed + 1;
            break;
        case PluginHostOutcome::Fault:
        case PluginHostOutcome::Timeout:
            if (blamed >= 0) note_failed(list, file, blamed);
            from = blamed >= 0 ? blamed + 1 : to;
            break;
        case PluginHostOutcome::Lost:
            // Asked again of a host started anew, once a file: a host that
            // says it is lost every time is broken.
            if (asked_again) from = to;
            asked_again = 1;
            break;
        case PluginHostOutcome::None:
        case PluginHostOutcome::Broken:
            from = to;
            break;
        }
    }
    return 0;
}

void susie_picture_done(SusiePicture* taken) {
    if (!taken->slot) return;
    plugin_host_picture_done(&taken->slot->host);
    give_back(taken->list, taken->slot);
    *taken = SusiePicture{};
}

PackedDib susie_read_picture(PluginList* list, const PathChar* path, const std::atomic<int>* stop, int* given_up) {
    SusiePicture taken;
    if (!susie_take_picture(list, path, nullptr, stop, given_up, &taken)) return nullptr;
    PackedDib packed = plugin_picture_pack(taken.picture);
    susie_picture_done(&taken);
    return packed;
}
