// The thumbnail lock guards the thumbnail of every shown item (the
// FolderItem fields thumbnail, thumbnail_fresh and, while a run goes on,
// not_a_picture): the decoders of a thumbnail run store and give up
// thumbnails from their threads while the GUI thread draws them, so a
// bitmap is never deleted while it is drawn.
//
// Its rules:
// - Held only to read or write those fields and to draw a thumbnail bitmap.
//   Never across a shell, COM or plug-in call, a SendMessage, a wait for
//   another thread, or anything else that may let messages in: a decoder
//   waiting for the lock must never wait for the GUI thread.
// - Taken after a run's lock when a thread holds both (a decoder storing),
//   never the other way round.
// - Recursive: the thread that holds it may take it again.
#pragma once

void thumbnail_lock_enter();
// 1 with the lock taken, 0 at once when another thread holds it.
int thumbnail_lock_try_enter();
void thumbnail_lock_leave();

struct ThumbnailLock {
    ThumbnailLock() { thumbnail_lock_enter(); }
    ~ThumbnailLock() { thumbnail_lock_leave(); }
    ThumbnailLock(const ThumbnailLock&) = delete;
    ThumbnailLock& operator=(const ThumbnailLock&) = delete;
};
