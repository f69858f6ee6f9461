// One lock serialises all cell painting: the cell bitmap and the
// highlight flag are shared by every painter, and a thumbnail worker paints
// from its own thread. The thumbnail triple of an item is stored under the
// same lock, so a bitmap is never deleted while a cell draws it. The lock
// may be taken again by the thread that holds it.
#pragma once

void paint_lock_enter();
void paint_lock_leave();

struct PaintLock {
    PaintLock() { paint_lock_enter(); }
    ~PaintLock() { paint_lock_leave(); }
    PaintLock(const PaintLock&) = delete;
    PaintLock& operator=(const PaintLock&) = delete;
};
