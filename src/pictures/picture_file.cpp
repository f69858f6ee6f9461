#include "pictures/picture_file.h"

std::FILE* open_picture_file(const PathChar* path) {
#ifdef _WIN32
    return _wfopen(path, L"rb");
#else
    return std::fopen(path, "rb");
#endif
}
