// Korvane's side of a plug-in host process (korvane-plugins.exe): starting
// it, one request at a time, and ending it. Nothing of a plug-in runs in
// Korvane: a host that faults, lies or does not answer is ended, and what
// it sent is checked before it is read (pictures/plugin_reply.h).
// Windows only, like the plug-ins.
#pragma once

#include <windows.h>

#include <atomic>

#include "pictures/plugin_protocol.h"
#include "pictures/plugin_reply.h"

struct PluginHost {
    HANDLE process;  // null while not running
    HANDLE channel_mapping;
    PluginChannel* channel;
    HANDLE request_ready;  // auto-reset events
    HANDLE reply_ready;
    std::uint32_t serial;  // of the last request
    // Korvane's view of the host's picture mapping, kept from reply to reply
    // while the host keeps the mapping and it is not too large.
    HANDLE picture_mapping;
    const BYTE* picture_view;
    std::uint64_t picture_bytes;
    std::uint32_t picture_value;   // the mapping's handle in the host
    std::uint32_t picture_serial;  // and its serial there
};

enum class PluginHostOutcome {
    Picture,  // *picture: the picture, read through index, in the host's mapping
    None,     // no plug-in of the range took and decoded the file
    Refused,  // index delivered blocks that do not hold a picture; the host goes on
    Fault,    // the host died (index: the plug-in it was calling, or -1)
    Lost,     // the host had died before it took the request up: ended, no plug-in to blame
    Timeout,  // no answer within the bound: the host was ended (index as for a fault)
    Stopped,  // stop was set: the host was ended
    Broken,   // the host could not be started, or answered out of turn: ended
};

// Starts program (an absolute path) with the plug-ins given and waits,
// within bound_ms and until stop is set, for it to say it is ready: 1 then.
// 0: it is not running (*loading is the entry it was loading when it died
// or ran out of time, else -1).
int plugin_host_start(PluginHost* host, const wchar_t* program, const PluginChannelEntry* entries, int count,
                      DWORD bound_ms, const std::atomic<int>* stop, int* loading);
// Ends the process, if any, and lets go of everything; the record is then
// as new.
void plugin_host_end(PluginHost* host);
// Asks the running host for the first plug-in of [from, to) that takes the
// file and decodes it (request: name and first bytes; the range and serial
// are filled in here). Every outcome but Picture, None and Refused leaves
// the host ended. On Picture, *picture's pixels lie in Korvane's view of
// the host's mapping, which stays until plugin_host_picture_done (the
// host writes it again only for the next request).
PluginHostOutcome plugin_host_read(PluginHost* host, PluginRequest* request, int from, int to, DWORD bound_ms,
                                   const std::atomic<int>* stop, PluginPicture* picture, int* index);
// The caller is done with the picture of the last read: a view too large
// to keep is let go.
void plugin_host_picture_done(PluginHost* host);
