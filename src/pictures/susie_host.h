// Susie plug-in host: reads pictures that no built-in reader takes through
// the plug-ins (DLLs) of the configured folder. Windows only: the plug-ins
// are Windows DLLs.
#pragma once

#include <atomic>

#include "pictures/picture_file.h"

#include "pictures/packed_dib.h"

#ifdef _WIN32

// One plug-in file. Only IsSupported and GetPicture are ever called; the
// other exports are resolved and kept.
struct PluginEntry {
    char path[MAX_PATH];  // the folder value as configured, a backslash, the file name
    HMODULE module;       // null while not loaded
    FARPROC GetPluginInfo;
    FARPROC IsSupported;
    FARPROC ConfigurationDlg;
    FARPROC GetPictureInfo;
    FARPROC GetPicture;
    FARPROC GetPreview;
    FARPROC GetArchiveInfo;
    FARPROC GetFileInfo;
    FARPROC GetFile;
    char load_path[MAX_PATH];  // the same file as an absolute path: what is loaded
};

// The entry points Korvane calls, standard-call in both builds; the integer
// arguments are pointer-sized, as the 64-bit plug-ins (*.sph) declare them.
using SusieProgress = int(WINAPI*)(int step, int steps, LONG_PTR data);
using SusieIsSupported = int(WINAPI*)(LPCSTR path, void* first_bytes);
using SusieGetPicture = int(WINAPI*)(LPCSTR path, LONG_PTR offset, unsigned flag, HLOCAL* info,
                                     HLOCAL* pixels, SusieProgress progress, LONG_PTR data);

// The progress callback handed to GetPicture: 0, go on; 1, give up, once
// the calling thread has been left behind (pictures/outside_call.h).
int WINAPI susie_progress(int step, int steps, LONG_PTR data);

// Loads the entry's DLL from load_path and resolves the nine exports; 0 (the
// entry then cleared as by plugin_unload) when it does not load. A list's
// entries are loaded and unloaded through the list, under its lock.
int plugin_load(PluginEntry* entry);
// Frees the DLL when loaded and clears module and the nine exports; the
// paths stay.
void plugin_unload(PluginEntry* entry);

// The plug-ins found in the configured folder, in search order. The list
// owns its entries. Loading and unloading are serialised by the list's own
// lock, and a call into a plug-in keeps its module loaded by a reference of
// its own, so the GUI thread and the thumbnail decoders may all read through
// it. The GUI thread waits for no other thread's call; the decoders take
// turns for theirs (pictures/outside_call.h).
struct PluginList;

// A new empty list, held by its owner; null when it cannot be had.
PluginList* plugins_new();
// The owner's end of the list: unloads every entry and lets go. Null does
// nothing. A worker run that still holds the list (one left behind in a
// plug-in) keeps it until it lets go too; its call keeps its module.
void plugins_free(PluginList* list);
// A worker run's hold on the list, taken by the thread that starts the run
// while the owner holds it, let go when the run ends; the last one frees
// the list. Null does nothing.
void plugins_retain(PluginList* list);
void plugins_release(PluginList* list);
// Appends the plug-ins (*.spi; the 64-bit build also *.sph after them) of
// folder that load, left loaded (folder as configured: relative to Korvane's
// own folder unless absolute; empty: the current directory). 1 when the
// list then holds at least one entry.
int load_plugin_list(const char* folder, PluginList* list);
// The process's list for the Susie settings: when use is 1, a new list of
// the plug-ins of folder, unloaded again until a run needs them; otherwise
// none. A DLL runs its code as soon as it loads, so a plug-in the user has
// not enabled is never loaded, not even to be listed.
PluginList* plugins_for_settings(int use, const char* folder);
// Load every entry and keep them loaded until the matching unload; these
// nest, so overlapping runs (one left behind in a plug-in and the next)
// each keep them. Unloading without a load left to undo unloads every
// entry. A null list does nothing.
void plugins_load_all(PluginList* list);
// As plugins_load_all, but an entry is loaded only when a call first needs
// it, then kept loaded until the matching unload.
void plugins_hold(PluginList* list);
void plugins_unload_all(PluginList* list);
// Number of entries; 0 for null.
int plugin_count(const PluginList* list);
// The entry at index (0-based), or null.
const PluginEntry* plugin_at(const PluginList* list, int index);

// The name a plug-in is given for the file at path: plug-ins take code page
// 932 paths, so the path itself when it converts exactly, else its short
// (8.3) form when that does; 0 when neither does (the file is passed over,
// never given a look-alike name that may be another file's).
int susie_file_name(const wchar_t* path, char name[MAX_PATH]);

// Reads the file through the first plug-in that accepts and decodes it;
// null when none does (or for a null list, or a path no plug-in can be
// given). stop (may be null) is the caller's: once set, the file is given
// up. *given_up (when given) says the file was given up (stopped, or the
// calling thread left behind in a plug-in call), not refused.
PackedDib susie_read_picture(PluginList* list, const PathChar* path, const std::atomic<int>* stop = nullptr,
                             int* given_up = nullptr);

// The process-wide list, made and freed by the main window; null while
// there is none.
extern PluginList* plugin_list;

#else

struct PluginList;

#endif
