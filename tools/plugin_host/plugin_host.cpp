// korvane-plugins: the process the Susie plug-ins of one size run in, so
// that a plug-in that faults or never returns ends this process and not
// Korvane. Korvane starts it with the handles of its channel (see
// pictures/plugin_protocol.h), two events and its own process:
//   korvane-plugins CHANNEL REQUEST_EVENT REPLY_EVENT KORVANE_PROCESS   (hexadecimal handle values)
// It loads the plug-ins the channel lists, says it is ready, then answers
// one request after another until Korvane ends it or ends itself.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "pictures/plugin_protocol.h"

namespace {

// The entry points called, standard-call in both sizes; the integer
// arguments are pointer-sized, as the 64-bit plug-ins (*.sph) declare them.
using SusieProgress = int(WINAPI*)(int step, int steps, LONG_PTR data);
using SusieIsSupported = int(WINAPI*)(LPCSTR path, void* first_bytes);
using SusieGetPicture = int(WINAPI*)(LPCSTR path, LONG_PTR offset, unsigned flag, HLOCAL* info,
                                     HLOCAL* pixels, SusieProgress progress, LONG_PTR data);

struct LoadedPlugin {
    int index;  // in Korvane's list
    SusieIsSupported is_supported;
    SusieGetPicture get_picture;
};

// A looked-up export as the function it is; through void (*)() because that
// is the one pointer type GCC lets stand for any other without a warning.
template <class Function>
Function entry_point(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

HANDLE handle_argument(const char* text) {
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoull(text, nullptr, 16)));
}

// Korvane ends this process to give a call up; it must never wait for the
// system's crash dialog either.
LONG WINAPI end_on_fault(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Korvane gives a call up by ending the host, so the plug-in is always told
// to go on.
int WINAPI go_on(int, int, LONG_PTR) { return 0; }

int valid_block(HLOCAL block) { return block && LocalFlags(block) != LMEM_INVALID_HANDLE; }

// Loads the listed plug-ins that have both entry points (archive plug-ins
// are never asked); the count loaded.
int load_plugins(PluginChannel* channel, LoadedPlugin* loaded) {
    int count = 0;
    const PluginChannelEntry* entries = plugin_channel_entries(channel);
    for (int i = 0; i < channel->entry_count; ++i) {
        char path[plugin_path_bytes];
        std::memcpy(path, entries[i].load_path, sizeof path);
        path[sizeof path - 1] = 0;
        // The plug-in's own folder is searched for the DLLs it needs. A
        // plug-in whose start faults is blamed, and left out next time.
        channel->calling = entries[i].index;
        HMODULE module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        channel->calling = -1;
        if (!module) continue;
        FARPROC is_supported = GetProcAddress(module, "IsSupported");
        FARPROC get_picture = GetProcAddress(module, "GetPicture");
        if (!is_supported || !get_picture) {
            FreeLibrary(module);
            continue;
        }
        loaded[count++] = {entries[i].index, entry_point<SusieIsSupported>(is_supported),
                           entry_point<SusieGetPicture>(get_picture)};
    }
    return count;
}

// The mapping the pictures are delivered in, kept while they fit.
struct PictureMapping {
    HANDLE handle;
    BYTE* view;
    unsigned long long bytes;
    std::uint32_t serial;
};
PictureMapping picture_mapping{};

void drop_mapping() {
    if (picture_mapping.view) UnmapViewOfFile(picture_mapping.view);
    if (picture_mapping.handle) CloseHandle(picture_mapping.handle);
    picture_mapping.handle = nullptr;
    picture_mapping.view = nullptr;
    picture_mapping.bytes = 0;
}

// A mapping of at least total bytes: the kept one, or a new one of whole
// megabytes; 0 when there is no room.
int make_room(unsigned long long total) {
    if (picture_mapping.view && total <= picture_mapping.bytes) return 1;
    drop_mapping();
    const unsigned long long megabyte = 1 << 20;
    const unsigned long long bytes = (total + megabyte - 1) / megabyte * megabyte;
    if (bytes > SIZE_T(-1)) return 0;
    HANDLE handle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(bytes >> 32),
                                       DWORD(bytes), nullptr);
    if (!handle) return 0;
    BYTE* view = static_cast<BYTE*>(MapViewOfFile(handle, FILE_MAP_WRITE, 0, 0, SIZE_T(bytes)));
    if (!view) {
        CloseHandle(handle);
        return 0;
    }
    picture_mapping = {handle, view, bytes, picture_mapping.serial + 1};
    return 1;
}

// The picture's two blocks in the mapping; 0 when there is no room.
int deliver(const BYTE* info, SIZE_T info_bytes, const BYTE* pixels, SIZE_T pixel_bytes, PluginReply* reply) {
    const unsigned long long total = static_cast<unsigned long long>(info_bytes) + pixel_bytes;
    if (total == 0 || !make_room(total)) return 0;
    std::memcpy(picture_mapping.view, info, info_bytes);
    std::memcpy(picture_mapping.view + info_bytes, pixels, pixel_bytes);
    reply->mapping = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(picture_mapping.handle));
    reply->mapping_bytes = picture_mapping.bytes;
    reply->mapping_serial = picture_mapping.serial;
    reply->info_bytes = info_bytes;
    reply->pixel_bytes = pixel_bytes;
    return 1;
}

// A plug-in's two blocks, the host's after a successful GetPicture.
struct PluginBlocks {
    HLOCAL info;
    HLOCAL pixels;
};

void free_blocks(PluginBlocks* blocks) {
    if (valid_block(blocks->info)) LocalFree(blocks->info);
    if (valid_block(blocks->pixels)) LocalFree(blocks->pixels);
    *blocks = PluginBlocks{};
}

// GetPicture from a plug-in that took the file: 1 when its blocks are
// delivered; they are then *delivered, to be let go of after the reply
// (large blocks take long to give back, and Korvane draws meanwhile).
// After a successful call the blocks are the host's, even when one of them
// is missing.
int decode(PluginChannel* channel, const LoadedPlugin& plugin, const char* name, PluginReply* reply,
           PluginBlocks* delivered_blocks) {
    PluginBlocks blocks{};
    channel->calling = plugin.index;
    const int result = plugin.get_picture(name, 0, 0, &blocks.info, &blocks.pixels, go_on, 0);
    channel->calling = -1;
    if (result != 0) return 0;
    int delivered = 0;
    const BYTE* info_bytes = valid_block(blocks.info) ? static_cast<const BYTE*>(LocalLock(blocks.info)) : nullptr;
    const BYTE* pixel_bytes =
        valid_block(blocks.pixels) ? static_cast<const BYTE*>(LocalLock(blocks.pixels)) : nullptr;
    // A picture without either block is no picture; Korvane checks the rest.
    if (info_bytes && pixel_bytes)
        delivered = deliver(info_bytes, LocalSize(blocks.info), pixel_bytes, LocalSize(blocks.pixels), reply);
    if (info_bytes) LocalUnlock(blocks.info);
    if (pixel_bytes) LocalUnlock(blocks.pixels);
    if (delivered) *delivered_blocks = blocks;
    else free_blocks(&blocks);
    return delivered;
}

// The first loaded plug-in from position `from` on whose index lies in
// [request.from, request.to) and whose IsSupported takes the file; -1 when
// none does.
int plugin_find(PluginChannel* channel, const LoadedPlugin* loaded, int count, int from,
                const PluginRequest& request, BYTE* first_bytes) {
    for (int i = from; i < count; ++i) {
        if (loaded[i].index < request.from || loaded[i].index >= request.to) continue;
        // Each plug-in gets the bytes as read: one may write into them.
        std::memcpy(first_bytes, request.first_bytes, plugin_first_bytes_size);
        channel->calling = loaded[i].index;
        const int supported = loaded[i].is_supported(request.name, first_bytes);
        channel->calling = -1;
        if (supported) return i;
    }
    return -1;
}

void answer(PluginChannel* channel, const LoadedPlugin* loaded, int count, PluginBlocks* delivered) {
    // Korvane has let go of a mapping made for one large picture by now.
    if (picture_mapping.bytes > plugin_kept_mapping_bytes) drop_mapping();
    PluginRequest request;
    std::memcpy(&request, &channel->request, sizeof request);
    channel->taken = request.serial;
    request.name[plugin_path_bytes - 1] = 0;
    PluginReply reply{};
    reply.serial = request.serial;
    reply.result = plugin_reply_none;
    reply.index = -1;
    static BYTE first_bytes[plugin_first_bytes_size];
    // A plug-in that takes the file but fails to decode it does not end the search.
    for (int i = plugin_find(channel, loaded, count, 0, request, first_bytes); i >= 0;
         i = plugin_find(channel, loaded, count, i + 1, request, first_bytes)) {
        if (decode(channel, loaded[i], request.name, &reply, delivered)) {
            reply.result = plugin_reply_picture;
            reply.index = loaded[i].index;
            break;
        }
    }
    std::memcpy(&channel->reply, &reply, sizeof reply);
}

}  // namespace

// Korvane's end is this host's end, even while a plug-in call never returns.
DWORD WINAPI end_with_korvane(void* korvane) {
    WaitForSingleObject(static_cast<HANDLE>(korvane), INFINITE);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(end_on_fault);
    if (argc != 5) return 2;
    HANDLE channel_mapping = handle_argument(argv[1]);
    HANDLE request_ready = handle_argument(argv[2]);
    HANDLE reply_ready = handle_argument(argv[3]);
    HANDLE korvane = handle_argument(argv[4]);
    if (HANDLE watch = CreateThread(nullptr, 0, end_with_korvane, korvane, 0, nullptr)) CloseHandle(watch);
    auto* channel = static_cast<PluginChannel*>(MapViewOfFile(channel_mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!channel || channel->magic != plugin_channel_magic || channel->entry_count < 0) return 2;
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(channel, &region, sizeof region) ||
        region.RegionSize < plugin_channel_bytes(std::size_t(channel->entry_count)))
        return 2;
    auto* loaded = static_cast<LoadedPlugin*>(
        std::calloc(std::size_t(channel->entry_count) + 1, sizeof(LoadedPlugin)));
    if (!loaded) return 2;
    channel->calling = -1;
    const int count = load_plugins(channel, loaded);
    channel->loaded = count;
    channel->reply = PluginReply{0, plugin_reply_ready, -1, 0, 0, 0, 0, 0, 0};
    SetEvent(reply_ready);
    HANDLE waits[2] = {request_ready, korvane};
    while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
        PluginBlocks delivered{};
        answer(channel, loaded, count, &delivered);
        SetEvent(reply_ready);
        // A heap the plug-in broke may end the host here, after the reply:
        // Korvane finds it ended before it took the next request up.
        free_blocks(&delivered);
    }
    return 0;
}
