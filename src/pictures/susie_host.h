// Susie plug-in host: reads pictures that no built-in reader takes through
// the plug-ins (DLLs) of the configured folder. Windows only: the plug-ins
// are Windows DLLs.
#pragma once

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
};

// The plug-ins found in the configured folder, in search order. The list
// owns its entries. Loading, calling and unloading are serialised by the
// list's own lock, so the GUI thread and a thumbnail worker may both read
// through it.
struct PluginList;

// A new empty list; null when it cannot be had.
PluginList* plugins_new();
// Unloads and frees every entry and the list; null does nothing.
void plugins_free(PluginList* list);
// Appends the plug-ins of folder that load (folder as configured: relative
// to Korvane's own folder unless absolute). 1 when the list then holds at
// least one entry.
int load_plugin_list(const char* folder, PluginList* list);
// Load or unload every entry; a null list does nothing.
void plugins_load_all(PluginList* list);
void plugins_unload_all(PluginList* list);
// Number of entries; 0 for null.
int plugin_count(const PluginList* list);
// The entry at index (0-based), or null.
const PluginEntry* plugin_at(const PluginList* list, int index);

// Reads the file through the first plug-in that accepts and decodes it;
// null when none does (or for a null list).
PackedDib susie_read_picture(PluginList* list, const char* path);

// The process-wide list, made and freed by the main window; null while
// there is none.
extern PluginList* plugin_list;

#else

struct PluginList;

#endif
