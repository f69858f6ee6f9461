#include "pictures/susie_host.h"

PtrNode* plugin_list = nullptr;

PackedDib susie_read_picture(PtrNode*, const char*) {
    return nullptr;
}
