#include "pictures/plugin_host_client.h"

#include <cstdio>
#include <cstring>

#include "pictures/plugin_reply.h"

namespace {

// How often a wait looks at the caller's stop flag.
constexpr DWORD stop_poll_ms = 5;

// Hosts inherit the four handles made inheritable for them; only one start
// at a time, so that no host inherits another's.
CRITICAL_SECTION start_lock_section;

BOOL WINAPI make_start_lock(PINIT_ONCE, PVOID, PVOID*) {
    InitializeCriticalSection(&start_lock_section);
    return TRUE;
}

CRITICAL_SECTION* start_lock() {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, make_start_lock, nullptr, nullptr);
    return &start_lock_section;
}

enum class Waited { Reply, Died, Timeout, Stopped };

Waited wait_for_reply(const PluginHost* host, DWORD bound_ms, const std::atomic<int>* stop) {
    const ULONGLONG start = GetTickCount64();
    HANDLE handles[2] = {host->reply_ready, host->process};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, stop ? stop_poll_ms : 100);
        if (woke == WAIT_OBJECT_0) return Waited::Reply;
        if (woke != WAIT_TIMEOUT) return Waited::Died;
        if (stop && *stop) return Waited::Stopped;
        if (GetTickCount64() - start >= bound_ms) return Waited::Timeout;
    }
}

// What the host was calling when it died or was ended, as it says.
int blamed(const PluginHost* host) { return host->channel ? host->channel->calling : -1; }

void set_inherited(HANDLE* handles, int count, int inherited) {
    for (int i = 0; i < count; ++i)
        SetHandleInformation(handles[i], HANDLE_FLAG_INHERIT, inherited ? HANDLE_FLAG_INHERIT : 0);
}

void drop_picture_view(PluginHost* host) {
    if (host->picture_view) UnmapViewOfFile(host->picture_view);
    if (host->picture_mapping) CloseHandle(host->picture_mapping);
    host->picture_mapping = nullptr;
    host->picture_view = nullptr;
    host->picture_bytes = 0;
}

// A view of the reply's mapping: the one kept when the host says it is the
// same mapping, else the mapping taken out of the host; 0 when it cannot be.
int map_picture(PluginHost* host, const PluginReply& reply) {
    if (host->picture_view && reply.mapping == host->picture_value && reply.mapping_serial == host->picture_serial &&
        reply.mapping_bytes == host->picture_bytes)
        return 1;
    drop_picture_view(host);
    // The pixels of the largest picture Korvane makes, and its header and table.
    if (reply.mapping_bytes == 0 || reply.mapping_bytes > packed_dib_max_bytes + (1 << 20) ||
        reply.mapping_bytes > SIZE_MAX)
        return 0;
    // A value that is no mapping of the host's gives no handle, or one that
    // maps nothing.
    HANDLE mapping = nullptr;
    if (!DuplicateHandle(host->process, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(reply.mapping)),
                         GetCurrentProcess(), &mapping, FILE_MAP_READ, FALSE, 0))
        return 0;
    // A view larger than the section is refused by the system.
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, SIZE_T(reply.mapping_bytes));
    MEMORY_BASIC_INFORMATION region{};
    if (!view || !VirtualQuery(view, &region, sizeof region) || region.RegionSize < reply.mapping_bytes) {
        if (view) UnmapViewOfFile(view);
        CloseHandle(mapping);
        return 0;
    }
    host->picture_mapping = mapping;
    host->picture_view = static_cast<const BYTE*>(view);
    host->picture_bytes = reply.mapping_bytes;
    host->picture_value = reply.mapping;
    host->picture_serial = reply.mapping_serial;
    return 1;
}

// The picture of a reply, checked against the view of its mapping.
int take_picture(PluginHost* host, const PluginReply& reply, PluginPicture* picture) {
    return map_picture(host, reply) &&
           plugin_reply_check_picture(reply, host->picture_view, std::size_t(host->picture_bytes), picture);
}

}  // namespace

int plugin_host_start(PluginHost* host, const wchar_t* program, const PluginChannelEntry* entries, int count,
                      DWORD bound_ms, const std::atomic<int>* stop, int* loading) {
    *loading = -1;
    plugin_host_end(host);
    const std::size_t bytes = plugin_channel_bytes(std::size_t(count));
    host->channel_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(bytes), nullptr);
    if (host->channel_mapping)
        host->channel = static_cast<PluginChannel*>(MapViewOfFile(host->channel_mapping, FILE_MAP_WRITE, 0, 0, bytes));
    host->request_ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    host->reply_ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE korvane = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &korvane, SYNCHRONIZE, FALSE, 0);
    if (!host->channel || !host->request_ready || !host->reply_ready || !korvane) {
        if (korvane) CloseHandle(korvane);
        plugin_host_end(host);
        return 0;
    }
    host->channel->magic = plugin_channel_magic;
    host->channel->entry_count = count;
    host->channel->calling = -1;
    if (count > 0) std::memcpy(plugin_channel_entries(host->channel), entries, std::size_t(count) * sizeof *entries);

    HANDLE inherited[4] = {host->channel_mapping, host->request_ready, host->reply_ready, korvane};
    wchar_t command[64 + MAX_PATH * 2];
    std::swprintf(command, sizeof command / sizeof *command, L"\"korvane-plugins\" %llx %llx %llx %llx",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(inherited[0])),
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(inherited[1])),
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(inherited[2])),
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(inherited[3])));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    BOOL created = FALSE;
    {
        EnterCriticalSection(start_lock());
        set_inherited(inherited, 4, 1);
        // No error box of the system's for a DLL that does not load.
        const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
        created = CreateProcessW(program, command, nullptr, nullptr, TRUE, BELOW_NORMAL_PRIORITY_CLASS, nullptr,
                                 nullptr, &startup, &started);
        SetErrorMode(old_mode);
        set_inherited(inherited, 4, 0);
        LeaveCriticalSection(start_lock());
    }
    CloseHandle(korvane);
    if (!created) {
        plugin_host_end(host);
        return 0;
    }
    CloseHandle(started.hThread);
    host->process = started.hProcess;
    const Waited waited = wait_for_reply(host, bound_ms, stop);
    PluginReply reply;
    std::memcpy(&reply, &host->channel->reply, sizeof reply);
    if (waited == Waited::Reply && reply.serial == 0 && reply.result == plugin_reply_ready) return 1;
    // A plug-in whose start faults or never ends is to blame, not the host.
    if (waited == Waited::Died || waited == Waited::Timeout) *loading = blamed(host);
    plugin_host_end(host);
    return 0;
}

void plugin_host_end(PluginHost* host) {
    drop_picture_view(host);
    if (host->process) {
        TerminateProcess(host->process, 1);
        // Its end is the system's work and does not wait for the plug-in.
        WaitForSingleObject(host->process, 5000);
        CloseHandle(host->process);
    }
    if (host->channel) UnmapViewOfFile(host->channel);
    for (HANDLE handle : {host->channel_mapping, host->request_ready, host->reply_ready})
        if (handle) CloseHandle(handle);
    *host = PluginHost{};
}

PluginHostOutcome plugin_host_read(PluginHost* host, PluginRequest* request, int from, int to, DWORD bound_ms,
                                   const std::atomic<int>* stop, PluginPicture* picture, int* index) {
    *index = -1;
    if (!host->process) return PluginHostOutcome::Broken;
    request->serial = ++host->serial;
    if (request->serial == 0) request->serial = ++host->serial;  // 0 is the ready reply's
    request->from = from;
    request->to = to;
    std::memcpy(&host->channel->request, request, sizeof *request);
    host->channel->calling = -1;
    SetEvent(host->request_ready);
    const Waited waited = wait_for_reply(host, bound_ms, stop);
    if (waited != Waited::Reply) {
        const int lost = waited == Waited::Died && host->channel->taken != request->serial;
        *index = lost ? -1 : blamed(host);
        plugin_host_end(host);
        return lost                        ? PluginHostOutcome::Lost
               : waited == Waited::Died    ? PluginHostOutcome::Fault
               : waited == Waited::Timeout ? PluginHostOutcome::Timeout
                                           : PluginHostOutcome::Stopped;
    }
    // Read once: the host may go on writing the channel.
    PluginReply reply;
    std::memcpy(&reply, &host->channel->reply, sizeof reply);
    if (reply.serial != request->serial) {
        plugin_host_end(host);
        return PluginHostOutcome::Broken;
    }
    if (reply.result == plugin_reply_none) return PluginHostOutcome::None;
    if (reply.result != plugin_reply_picture || reply.index < from || reply.index >= to) {
        plugin_host_end(host);
        return PluginHostOutcome::Broken;
    }
    *index = reply.index;
    if (take_picture(host, reply, picture)) return PluginHostOutcome::Picture;
    plugin_host_picture_done(host);
    return PluginHostOutcome::Refused;
}

void plugin_host_picture_done(PluginHost* host) {
    // In 32 bits a large view would hold the address space.
    if (host->picture_bytes > plugin_kept_mapping_bytes) drop_picture_view(host);
}
