// The thumbnail worker: one run at a time makes the thumbnails of the shown
// items, from a given position on and wrapping to the start, stores each in
// its item and has its cell repainted. A run has several decoders, threads
// that take the items in that order side by side. The GUI thread stops the
// run before anything that changes or frees the items.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "cache/thumbnail_cache.h"
#include "folder/folder_item.h"
#include "folder/ptr_list.h"
#include "folder/thumb_worker.h"
#include "pictures/picture_loader.h"

struct PluginList;

// What one run works on, taken on the GUI thread when the run starts, so
// that the worker reads nothing the GUI thread may change meanwhile.
struct ThumbRunSource {
    PtrNode* items;  // head of the view's FolderItem list; null: nothing to do
    int box_width;
    int box_height;
    PluginList* plugins;  // asked for pictures no built-in reader takes; null: none
    void (*repaint_item)(HWND view, int index);  // paints one cell, from the worker's thread
    // The item's picture size has been stored; from the worker's thread, and
    // must not wait for the GUI thread.
    void (*dimensions_known)(HWND view, const FolderItem* item);
    int upright = 1;  // pictures stored turned (Exif orientation) are turned upright
    int decoders = 0;  // threads decoding side by side; 0: one per logical processor
    ThumbnailCache* cache = nullptr;  // thumbnails made before; null: none
};

// Decoders a run has at most. Each holds a picture in flight, and in 32 bits
// all of them share 2 GB of address space with the thumbnails kept.
#if defined(_WIN64)
inline constexpr int kMostThumbDecoders = 64;
#else
inline constexpr int kMostThumbDecoders = 8;
#endif
// The decoders a run asked for `asked` has: 0 or less, one per logical
// processor; at most kMostThumbDecoders.
int thumbs_decoder_count(int asked);

// Sets the stop flag and waits for every decoder of a running worker (also
// one that ended early), then forgets it. A decoder gives its picture up at
// once: the readers look at the stop between rows, and a plug-in's host is
// ended.
void thumbs_stop(ThumbWorker& worker);
// Starts a run at list position start_position (0 or less, or past the
// end: the whole list from the start) unless one runs; 0 when one did.
int thumbs_start(ThumbWorker& worker, HWND view, int start_position, const ThumbRunSource& source);
// The view now shows the items from position on: a running worker goes on
// from there (round the whole list again, passing over what it made). Once
// a run has finished, a new one starts there only when that run gave
// thumbnails up to stay in budget; 0 when nothing runs afterwards.
int thumbs_retarget(ThumbWorker& worker, HWND view, int position, const ThumbRunSource& source);
// Idle priority for a running worker's decoders while a cell is painted.
void thumbs_set_idle(ThumbWorker& worker, int idle);
// 1 while a worker runs (or ended early and was not stopped yet).
int thumbs_running(const ThumbWorker& worker);
