#include "pictures/susie_host.h"

// Stand-in until the host exists: an empty list that reads nothing.
struct PluginList {
    int count;
};

PluginList* plugin_list = nullptr;

PluginList* plugins_new() { return new PluginList{}; }

void plugins_free(PluginList* list) { delete list; }

int load_plugin_list(const char*, PluginList* list) { return plugin_count(list) > 0; }

void plugins_load_all(PluginList*) {}

void plugins_unload_all(PluginList*) {}

int plugin_count(const PluginList* list) { return list ? list->count : 0; }

const PluginEntry* plugin_at(const PluginList*, int) { return nullptr; }

PackedDib susie_read_picture(PluginList*, const char*) { return nullptr; }
