#include "folder/thumbnail_lock.h"

#include <windows.h>

namespace {

struct ThumbnailSection {
    CRITICAL_SECTION section;
    ThumbnailSection() { InitializeCriticalSection(&section); }
};

CRITICAL_SECTION* thumbnail_section() {
    // Made on first use; a function-local static is initialised once even
    // when two threads get here together.
    static ThumbnailSection thumbnails;
    return &thumbnails.section;
}

}  // namespace

void thumbnail_lock_enter() { EnterCriticalSection(thumbnail_section()); }

int thumbnail_lock_try_enter() { return TryEnterCriticalSection(thumbnail_section()) ? 1 : 0; }

void thumbnail_lock_leave() { LeaveCriticalSection(thumbnail_section()); }
