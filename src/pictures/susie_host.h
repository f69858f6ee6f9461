// Susie plug-in host: reads pictures that no built-in reader takes through
// the plug-ins of the configured folder. Until plug-in loading exists the
// list stays empty and every read finds no plug-in.
#pragma once

#include "pictures/packed_dib.h"

struct PtrNode;

// The process-wide plug-in list (its head node); null while there is none.
extern PtrNode* plugin_list;

// Reads the file through the first plug-in, from node on, that accepts and
// decodes it; null when none does.
PackedDib susie_read_picture(PtrNode* node, const char* path);
