#include "folder/thumbnail_worker.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "folder/paint_lock.h"
#include "pictures/outside_call.h"
#include "pictures/picture_scratch.h"
#include "pictures/susie_host.h"
#include "shell/wide_path.h"

namespace {

// One run, shared by the GUI thread and the run's thread, each holding a
// reference: a run left behind inside a plug-in keeps what it uses (this
// record, its plug-in list) until it ends, whatever the GUI thread has
// started since.
struct ThumbRun {
    LONG references;
    std::atomic<int> stop;
    // Set by the worker when its walk ended, run through or stopped; a run
    // that ended early leaves it clear, so it counts as running until stopped.
    std::atomic<int> finished;
    // This run gave thumbnails up to stay in budget.
    std::atomic<int> gave_up;
    OutsideCallGate gate;
    // The run's inputs, copied from the source when it starts.
    HWND view_window;
    int start_position;
    PtrNode* items;
    int box_width;
    int box_height;
    PluginList* plugins;  // held by the run
    void (*repaint_item)(HWND view, int index);
    void (*dimensions_known)(HWND view, const FolderItem* item);
    int upright;
    ThumbnailCache* cache;
};

void run_release(ThumbRun* run) {
    if (InterlockedDecrement(&run->references) != 0) return;
    plugins_release(run->plugins);
    outside_gate_close(&run->gate);
    delete run;
}

// The GUI thread's side.
struct ThumbWorkerState {
    ThumbRun* run;  // the run on record, or null
    HANDLE thread;  // its thread
    int gave_up;    // the last run forgotten gave thumbnails up
};

ThumbWorkerState worker{};
ThumbBudget budget = kDefaultThumbBudget;

std::size_t bitmap_bytes(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return 0;
    return std::size_t(info.bmWidthBytes) * std::size_t(info.bmHeight);
}

// The thumbnails the shown items hold, and the room they take.
struct BudgetUse {
    int thumbnails = 0;
    std::size_t bytes = 0;
    bool fits(std::size_t more, const ThumbBudget& limit) const {
        return thumbnails + 1 <= limit.max_thumbnails && bytes + more <= limit.max_bytes;
    }
};

BudgetUse count_thumbnails(PtrNode* items) {
    BudgetUse use;
    for (PtrNode* node = items; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (item && item->thumbnail) {
            ++use.thumbnails;
            use.bytes += bitmap_bytes(item->thumbnail);
        }
    }
    return use;
}

// Deletes the thumbnails of the items farther from the visible position than
// the new one, farthest first, until the new one fits with an eighth of the
// budget to spare. 1 when it fits then.
int make_room(ThumbRun& w, BudgetUse& use, std::size_t more, int position, int visible) {
    const int distance = std::abs(position - visible);
    std::vector<std::pair<int, int>> farther;  // distance, position
    int index = 0;
    for (PtrNode* node = w.items; node; node = node->next, ++index) {
        auto* item = static_cast<FolderItem*>(node->data);
        int d = std::abs(index - visible);
        if (item && item->thumbnail && d > distance) farther.emplace_back(d, index);
    }
    std::sort(farther.begin(), farther.end(), std::greater<>());
    const ThumbBudget roomy{budget.max_thumbnails - budget.max_thumbnails / 8,
                            budget.max_bytes - budget.max_bytes / 8};
    for (const auto& [d, index_of_far] : farther) {
        if (use.fits(more, roomy)) break;
        auto* item = static_cast<FolderItem*>(ptrlist_at(w.items, index_of_far)->data);
        {
            PaintLock lock;
            use.bytes -= std::min(use.bytes, bitmap_bytes(item->thumbnail));
            --use.thumbnails;
            DeleteObject(item->thumbnail);
            item->thumbnail = nullptr;
            // Made again when it is shown; its dimensions stay known.
            item->thumbnail_box_width = item->thumbnail_box_height = 0;
        }
        if (w.repaint_item) w.repaint_item(w.view_window, index_of_far);
        w.gave_up = 1;
    }
    return use.fits(more, budget);
}

// Puts a result into the item at position of the view's list (which does
// not change while a run goes on) and repaints its cell.
void thumbs_store(ThumbRun& w, FolderItem* item, int position, const ThumbnailResult& result) {
    {
        PaintLock lock;
        if (item->thumbnail) DeleteObject(item->thumbnail);
        item->pict_width = result.width;
        item->pict_height = result.height;
        item->thumbnail = result.bitmap;
        item->thumbnail_box_width = w.box_width;
        item->thumbnail_box_height = w.box_height;
    }
    if (w.repaint_item) w.repaint_item(w.view_window, position);
    if (w.dimensions_known) w.dimensions_known(w.view_window, item);
}

bool passed_over(const FolderItem* item, const ThumbRun& w) {
    if (!item || !item->path) return true;  // nothing on disk to read
    if (item->attributes & SFGAO_LINK) return true;  // shortcuts get no thumbnail
    if (item->size_high == 0 && item->size_low == 0) return true;  // folders and empty files
    // A result made for this box is not made again.
    return item->thumbnail_box_width == w.box_width && item->thumbnail_box_height == w.box_height;
}

// Once stop is set, a walk left behind in a plug-in touches nothing but its
// own run: the stop is checked before every item.
void thumbs_walk(ThumbRun& w) {
    if (!w.items) return;

    PtrNode* work = thumbs_build_worklist(w.items, w.start_position, w.stop);
    if (!work || w.stop) {
        ptrlist_free(work);
        return;
    }
    plugins_load_all(w.plugins);

    const int count = ptrlist_count(w.items);
    PtrNode* first = w.start_position >= 0 ? ptrlist_at(w.items, w.start_position) : nullptr;
    int position = first ? w.start_position : 0;
    const int visible = std::max(position, 1);
    BudgetUse use = count_thumbnails(w.items);
    w.gave_up = 0;
    // The readers' and scaler's memory, used again from picture to picture
    // and given back when the run ends.
    PictureScratch scratch{};

    for (PtrNode* node = work->next; node && !w.stop; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        const int here = position;
        position = position == count ? 0 : position + 1;
        if (passed_over(item, w)) continue;
        // The walk's own copy: a plug-in that does not return may outlive the item.
        const std::wstring path = item->path;
        ThumbnailResult result{};
        // A path of MAX_PATH units or more is read through its \\?\ form.
        const std::vector<WCHAR> file = long_path_form(path.c_str());
        if (file.empty()) continue;
        // The file as it is now, not as listed: a rewritten file is a miss.
        WIN32_FILE_ATTRIBUTE_DATA found{};
        if (!GetFileAttributesExW(file.data(), GetFileExInfoStandard, &found)) continue;
        const ThumbnailKey key{path.c_str(),
                               std::uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow,
                               std::uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32 |
                                   found.ftLastWriteTime.dwLowDateTime,
                               w.box_width, w.box_height, w.upright};
        if (!thumbnail_cache_look_up(w.cache, key, &result)) {
            if (!make_thumbnail(file.data(), w.box_width, w.box_height, &result, w.plugins, &scratch, w.upright))
                continue;
            thumbnail_cache_store(w.cache, key, result);
        }
        if (w.stop) {
            if (result.bitmap) DeleteObject(result.bitmap);
            break;
        }
        // The old thumbnail goes when the new one is stored: count without it.
        const std::size_t bytes = bitmap_bytes(result.bitmap);
        BudgetUse without_old = use;
        if (item->thumbnail) {
            without_old.bytes -= std::min(use.bytes, bitmap_bytes(item->thumbnail));
            --without_old.thumbnails;
        }
        if (result.bitmap && !without_old.fits(bytes, budget) && !make_room(w, without_old, bytes, here, visible)) {
            // Farther from the view than everything kept: the bitmap is left
            // for later, the dimensions are known now.
            DeleteObject(result.bitmap);
            {
                PaintLock lock;
                item->pict_width = result.width;
                item->pict_height = result.height;
            }
            if (w.dimensions_known) w.dimensions_known(w.view_window, item);
            w.gave_up = 1;
            continue;
        }
        thumbs_store(w, item, here, result);
        use = without_old;
        if (result.bitmap) {
            ++use.thumbnails;
            use.bytes += bytes;
        }
    }

    picture_scratch_free(&scratch);
    ptrlist_free(work);
    plugins_unload_all(w.plugins);
    w.finished = 1;
}

DWORD WINAPI thumbs_thread(void* parameter) {
    auto* run = static_cast<ThumbRun*>(parameter);
    outside_gate_use(&run->gate);
    thumbs_walk(*run);
    outside_gate_use(nullptr);
    run_release(run);
    return 0;
}

void forget_run() {
    worker.gave_up = worker.run->gave_up;
    CloseHandle(worker.thread);
    worker.thread = nullptr;
    run_release(worker.run);
    worker.run = nullptr;
}

// A worker whose walk has ended is forgotten here, on the GUI thread.
void reap_finished() {
    if (worker.thread && worker.run->finished) {
        WaitForSingleObject(worker.thread, INFINITE);
        forget_run();
    }
}

}  // namespace

PtrNode* thumbs_build_worklist(PtrNode* items, int start_position, const std::atomic<int>& stop) {
    PtrNode* work = ptrlist_new();
    if (!work || !items) return work;
    PtrNode* tail = work;
    PtrNode* start = start_position >= 0 ? ptrlist_at(items, start_position) : nullptr;
    for (PtrNode* node = start; node; node = node->next) {
        if (stop) return work;
        PtrNode* appended = ptrlist_append(tail, node->data);
        if (!appended) return work;
        tail = appended;
    }
    for (PtrNode* node = items; node && node != start; node = node->next) {
        if (stop) return work;
        PtrNode* appended = ptrlist_append(tail, node->data);
        if (!appended) return work;
        tail = appended;
    }
    return work;
}

void thumbs_stop() {
    if (!worker.thread) return;
    worker.run->stop = 1;
    // A run inside a plug-in is not waited for (the call may never return):
    // it is left behind, and its result will be dropped.
    outside_gate_wait(&worker.run->gate, worker.thread);
    forget_run();
}

int thumbs_start(HWND view, int start_position, const ThumbRunSource& source) {
    reap_finished();
    if (worker.thread) return 0;
    auto* run = new (std::nothrow) ThumbRun{};
    if (!run) return 0;
    run->references = 2;  // this thread's and the run's own
    outside_gate_open(&run->gate);
    run->view_window = view;
    run->start_position = start_position;
    run->items = source.items;
    run->box_width = source.box_width;
    run->box_height = source.box_height;
    run->plugins = source.plugins;
    plugins_retain(run->plugins);
    run->repaint_item = source.repaint_item;
    run->dimensions_known = source.dimensions_known;
    run->upright = source.upright;
    run->cache = source.cache;
    HANDLE thread = CreateThread(nullptr, 0, thumbs_thread, run, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        run->references = 1;
        run_release(run);
        return 0;
    }
    worker.run = run;
    worker.thread = thread;
    SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(thread);
    return 1;
}

int thumbs_start_all(HWND view, const ThumbRunSource& source) { return thumbs_start(view, -1, source); }

int thumbs_restart_at(HWND view, int start_position, const ThumbRunSource& source) {
    reap_finished();
    if (start_position > 0 && !worker.thread && !worker.gave_up) return 0;
    thumbs_stop();
    return thumbs_start(view, start_position, source);
}

void thumbs_set_idle(int idle) {
    if (thumbs_running()) SetThreadPriority(worker.thread, idle ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_BELOW_NORMAL);
}

int thumbs_running() { return worker.thread && !worker.run->finished; }

void thumbs_set_budget(const ThumbBudget& limit) { budget = limit; }
