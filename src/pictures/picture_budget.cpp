#include "pictures/picture_budget.h"

#include <sys/types.h>

namespace {

// 64-bit offsets: long is 32-bit on Windows.
#ifdef _WIN32
std::int64_t tell(std::FILE* file) { return _ftelli64(file); }
int seek(std::FILE* file, std::int64_t offset, int origin) { return _fseeki64(file, offset, origin); }
#else
std::int64_t tell(std::FILE* file) { return ftello(file); }
int seek(std::FILE* file, std::int64_t offset, int origin) { return fseeko(file, off_t(offset), origin); }
#endif

}  // namespace

std::uint64_t stream_bytes_left(std::FILE* file) {
    const std::int64_t here = tell(file);
    if (here < 0 || seek(file, 0, SEEK_END) != 0) return UINT64_MAX;
    const std::int64_t end = tell(file);
    if (seek(file, here, SEEK_SET) != 0) return 0;  // nothing more can be read
    return end >= here ? std::uint64_t(end - here) : 0;
}
