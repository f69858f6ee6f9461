#include "folder/paint_lock.h"

#include <windows.h>

namespace {

struct PaintSection {
    CRITICAL_SECTION section;
    PaintSection() { InitializeCriticalSection(&section); }
};

CRITICAL_SECTION* paint_section() {
    // Made on first use; a function-local static is initialised once even
    // when two threads get here together.
    static PaintSection paint;
    return &paint.section;
}

}  // namespace

void paint_lock_enter() { EnterCriticalSection(paint_section()); }

void paint_lock_leave() { LeaveCriticalSection(paint_section()); }
