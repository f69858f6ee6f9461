// One lock guards the thumbnails of the shown items and everything that
// paints them: the view's painters share one cell bitmap and a thumbnail
// worker stores bitmaps and paints cells from its own thread, so a bitmap is
// never deleted while a cell draws it. The thread that holds the lock may
// take it again.
#pragma once

void paint_lock_enter();
void paint_lock_leave();

struct PaintLock {
    PaintLock() { paint_lock_enter(); }
    ~PaintLock() { paint_lock_leave(); }
    PaintLock(const PaintLock&) = delete;
    PaintLock& operator=(const PaintLock&) = delete;
};
