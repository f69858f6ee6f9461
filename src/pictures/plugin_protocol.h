// What Korvane and its plug-in host program (korvane-plugins.exe) say to
// each other. Korvane makes one shared block, the channel, per host: the
// plug-ins the host is to load, one request at a time and its reply. The
// host's answer pixels come in a file mapping of the host's own, which
// Korvane duplicates out of it. Both sides are built of this one header, in
// either size, so every field has a fixed width and the same place in 32
// and 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t plugin_channel_magic = 0x4C50564Bu;  // "KVPL"
// What IsSupported is given: the file's first bytes, zeros after a shorter file.
inline constexpr std::uint32_t plugin_first_bytes_size = 2176;
inline constexpr std::uint32_t plugin_path_bytes = 260;  // MAX_PATH

// One plug-in for the host to load: its place in Korvane's list (the order
// it is asked in across hosts) and the absolute path it is loaded from.
struct PluginChannelEntry {
    std::int32_t index;
    char load_path[plugin_path_bytes];
};

// "The first plug-in with an index in [from, to) that takes the file and
// decodes it". name: what the plug-ins are given, code page 932.
struct PluginRequest {
    std::uint32_t serial;  // echoed by the reply
    std::int32_t from;
    std::int32_t to;
    char name[plugin_path_bytes];
    std::uint8_t first_bytes[plugin_first_bytes_size];
};

enum PluginReplyResult : std::int32_t {
    plugin_reply_ready = 1,    // the host has started (serial 0)
    plugin_reply_none = 2,     // no plug-in of the range took and decoded the file
    plugin_reply_picture = 3,  // index decoded it: its blocks are in the mapping
};

// The picture as the plug-in delivered it: the info block (header and
// colour table) at offset 0 of the mapping, info_bytes long, then the pixel
// block, pixel_bytes long. The host keeps one mapping for picture after
// picture while they fit (new pages cost more than the copy), and makes a
// new one, with a new mapping_serial, when one does not. Everything here is
// the host's word, checked by Korvane before it reads the mapping.
struct PluginReply {
    std::uint32_t serial;
    std::int32_t result;
    std::int32_t index;
    std::uint32_t mapping;  // a handle in the host's process; handles fit 32 bits in both sizes
    std::uint64_t mapping_bytes;
    std::uint64_t info_bytes;
    std::uint64_t pixel_bytes;
    std::uint32_t mapping_serial;
    std::uint32_t unused;
};

// A mapping larger than this is made for one picture only: Korvane keeps no
// view of it once that picture is drawn and the host lets it go at the next
// request, so that in 32 bits it does not hold Korvane's address space.
inline constexpr std::uint64_t plugin_kept_mapping_bytes = std::uint64_t(8) << 20;

struct PluginChannel {
    std::uint32_t magic;
    std::int32_t entry_count;
    // The index of the plug-in the host is calling now, -1 between calls:
    // after the host died or was ended, the plug-in to blame.
    std::int32_t calling;
    std::int32_t loaded;  // plug-ins the host loaded
    // The serial of the last request the host took up: a host that died
    // before it took one up (between files) failed no plug-in on its file.
    std::uint32_t taken;
    std::uint32_t unused;
    PluginRequest request;
    PluginReply reply;
    // entry_count PluginChannelEntry follow.
};

inline constexpr std::size_t plugin_channel_bytes(std::size_t entries) {
    return sizeof(PluginChannel) + entries * sizeof(PluginChannelEntry);
}

inline PluginChannelEntry* plugin_channel_entries(PluginChannel* channel) {
    return reinterpret_cast<PluginChannelEntry*>(reinterpret_cast<unsigned char*>(channel) + sizeof(PluginChannel));
}

static_assert(sizeof(PluginRequest) == 12 + plugin_path_bytes + plugin_first_bytes_size);
static_assert(sizeof(PluginReply) == 48);
static_assert(offsetof(PluginChannel, request) == 24 && offsetof(PluginChannel, reply) == 2472 &&
              sizeof(PluginChannel) == 2520);
static_assert(sizeof(PluginChannelEntry) == 264);
