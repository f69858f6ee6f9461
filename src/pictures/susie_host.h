// Susie plug-in host: reads pictures that no built-in reader takes through
// the plug-ins (DLLs) of the configured folder. The plug-ins run in host
// processes of Korvane's own (korvane-plugins.exe beside Korvane.exe, and
// in the 64-bit Korvane korvane-plugins32.exe for 32-bit plug-ins), never
// in Korvane's: a plug-in that faults or never returns ends its host, which
// starts again for the next file. Windows only: the plug-ins are Windows
// DLLs.
#pragma once

#include <atomic>

#include "pictures/picture_file.h"

#include "pictures/packed_dib.h"
#include "pictures/plugin_reply.h"

#ifdef _WIN32

// One plug-in file, listed by its header: a DLL of either size. Only its
// host loads it.
struct PluginEntry {
    char path[MAX_PATH];       // the folder value as configured, a backslash, the file name
    char load_path[MAX_PATH];  // the same file as an absolute path: what the host loads
    int bits;                  // 32 or 64: the host that loads it
    int left_out;              // its DLL faulted while loading: not given to a host again
};

// The hosts of one size: korvane-plugins.exe for Korvane's own size, and in
// the 64-bit Korvane korvane-plugins32.exe for 32-bit plug-ins.
enum PluginHostKind { plugin_host_own = 0, plugin_host_32 = 1 };
inline constexpr int plugin_host_kinds = 2;

// Hosts at most of each kind: one for each thumbnail decoder (a host's
// plug-ins are called one at a time, and separate processes share nothing)
// and one for the picture window.
inline constexpr int plugin_hosts_most = 65;
// How long a host may take to start (to load its plug-ins), and to answer
// one file: generous for a 100 MB file read by a slow plug-in. A host that
// does not answer in time is ended, and its plug-in not asked again for
// that file.
inline constexpr DWORD plugin_host_start_ms = 30000;
inline constexpr DWORD plugin_host_answer_ms = 120000;

// The plug-ins found in the configured folder, in search order, and their
// hosts. The list owns its entries and hosts; its lock keeps them apart for
// the GUI thread and the thumbnail decoders, which all read through it.
struct PluginList;

// A new empty list, held by its owner; null when it cannot be had.
PluginList* plugins_new();
// The owner's end of the list: ends its idle hosts and lets go. Null does
// nothing. A worker run that still holds the list keeps it until it lets
// go too.
void plugins_free(PluginList* list);
// A worker run's hold on the list, taken by the thread that starts the run
// while the owner holds it, let go when the run ends; the last one frees
// the list (and ends its hosts). Null does nothing.
void plugins_retain(PluginList* list);
void plugins_release(PluginList* list);
// Appends the plug-ins (*.spi; the 64-bit build also *.sph after them) of
// folder that are DLLs of a size a host loads, without loading them (folder
// as configured: relative to Korvane's own folder unless absolute; empty:
// the current directory). 1 when the list then holds at least one entry.
int load_plugin_list(const char* folder, PluginList* list);
// The process's list for the Susie settings: when use is 1, a new list of
// the plug-ins of folder, whose hosts start when a file first needs them;
// otherwise none. A DLL runs its code as soon as it loads, so a plug-in the
// user has not enabled is never loaded, not even by a host.
PluginList* plugins_for_settings(int use, const char* folder);
// A worker run's use of the hosts, from its first file to its end; these
// nest. Once none is left, the idle hosts beyond one of each kind end.
void plugins_hold(PluginList* list);
void plugins_let_go(PluginList* list);
// Number of entries; 0 for null.
int plugin_count(const PluginList* list);
// The entry at index (0-based), or null.
const PluginEntry* plugin_at(const PluginList* list, int index);

// The kinds of host (bit 1 << PluginHostKind) that this list's plug-ins
// need and that cannot be started (the program missing, or the system
// refusing it), trying one of each now when none has been started yet.
// Their plug-ins are not used. 0 for null.
int plugin_hosts_missing(PluginList* list);
// Host processes started for the list so far, restarts included.
int plugin_host_starts(const PluginList* list);
// Host processes of the list running now.
int plugin_hosts_running(const PluginList* list);
// The bound for one answer (plugin_host_answer_ms unless set).
void plugins_set_answer_bound(PluginList* list, DWORD bound_ms);

// The name a plug-in is given for the file at path: plug-ins take code page
// 932 paths, so the path itself when it converts exactly, else its short
// (8.3) form when that does; 0 when neither does (the file is passed over,
// never given a look-alike name that may be another file's).
int susie_file_name(const wchar_t* path, char name[MAX_PATH]);

// What IsSupported is given of a file: its first bytes, zeros after a
// shorter file.
struct SusieFirstBytes {
    BYTE bytes[plugin_first_bytes_size];
    int read;  // 0: not read (the file could not be)
};

// The first bytes of an open file, read from its start.
void susie_read_first_bytes(std::FILE* file, SusieFirstBytes* first_bytes);

struct PluginHostSlot;

// A plug-in's picture where its host delivered it, checked: the host is the
// reader's alone until susie_picture_done, so nothing writes the pixels
// meanwhile.
struct SusiePicture {
    PluginPicture picture;
    PluginList* list;
    PluginHostSlot* slot;
};

// Reads the file through the first plug-in, in the list's order across
// hosts, that accepts and decodes it: 1 and *taken, to be given back with
// susie_picture_done; 0 when none does (or for a null list, or a path no
// plug-in can be given). first_bytes: the file's, when the caller has read
// them already (else null: they are read here). A plug-in whose host
// faulted or did not answer on the file (as of its size and write time) is
// not asked for it again while the list lives. stop (may be null) is the
// caller's: once set, the file is given up and the host asked is ended.
// *given_up (when given) says the file was given up (stopped), not refused.
int susie_take_picture(PluginList* list, const PathChar* path, const SusieFirstBytes* first_bytes,
                       const std::atomic<int>* stop, int* given_up, SusiePicture* taken);
void susie_picture_done(SusiePicture* taken);

// The same, the picture copied into a PackedDib of its own; null when no
// plug-in reads it.
PackedDib susie_read_picture(PluginList* list, const PathChar* path, const std::atomic<int>* stop = nullptr,
                             int* given_up = nullptr);

// The process-wide list, made and freed by the main window; null while
// there is none.
extern PluginList* plugin_list;

#else

struct PluginList;

#endif
