#include "folder/thumbnail_worker.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "folder/thumbnail_lock.h"
#include "pictures/picture_scratch.h"
#include "pictures/susie_host.h"
#include "shell/wide_path.h"

namespace {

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

}  // namespace

struct ThumbRun;

namespace {

// One decoder of a run: its thread.
struct ThumbDecoder {
    ThumbRun* run;
    HANDLE thread;
};

}  // namespace

// One run, shared by the GUI thread and the run's decoders, each holding a
// reference; the last one frees it.
struct ThumbRun {
    LONG references;
    std::atomic<int> stop;
    // Set by the last decoder out of a walk that ran through or stopped; a
    // run that ended early leaves it clear, so it counts as running until
    // stopped.
    std::atomic<int> finished;
    // This run gave thumbnails up to stay in budget.
    std::atomic<int> gave_up;
    int decoder_count;
    ThumbDecoder* decoders;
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
    ThumbBudget budget;

    // The walk the decoders share, under lock: the first one in sets it up,
    // each takes the next item of the walk and stores its result
    // against the one budget, and the last one out ends it. The items'
    // thumbnail fields are written under it, so one decoder's eviction
    // never meets another's store.
    CRITICAL_SECTION lock;
    int set_up;
    int ended_early;
    int plugins_held;  // each plug-in stays loaded from the first file that needs it to the run's end
    int walking;  // decoders not yet out of the walk
    // The walk goes through the view's list itself (it does not change while
    // a run goes on) from a position to the end, then from the head round to
    // it; a retarget moves it on, and it takes the whole list again from there.
    PtrNode* next;  // the next node to hand out
    int next_position;
    int left;  // nodes still to hand out, the head among them
    int count;
    int visible;
    BudgetUse use;
};

namespace {

void run_release(ThumbRun* run) {
    if (InterlockedDecrement(&run->references) != 0) return;
    plugins_release(run->plugins);
    delete[] run->decoders;
    DeleteCriticalSection(&run->lock);
    delete run;
}

class RunLock {
public:
    explicit RunLock(ThumbRun& run) : run_(run) { EnterCriticalSection(&run_.lock); }
    ~RunLock() { LeaveCriticalSection(&run_.lock); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    ThumbRun& run_;
};


BudgetUse count_thumbnails(PtrNode* items) {
    BudgetUse use;
    for (PtrNode* node = items; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (item && item->thumbnail.bitmap) {
            ++use.thumbnails;
            use.bytes += bitmap_bytes(item->thumbnail.bitmap);
        }
    }
    return use;
}

// What a decoder tells the view once it has let go of the run's lock: the
// view's own thread may take its time to answer, and the other decoders
// must not wait for that.
struct StoreNotice {
    std::vector<int> repaint;  // positions whose cells changed
    const FolderItem* measured = nullptr;  // an item whose picture size is now known
};

void send_notice(ThumbRun& w, const StoreNotice& notice) {
    if (w.repaint_item) {
        for (int position : notice.repaint) w.repaint_item(w.view_window, position);
    }
    if (w.dimensions_known && notice.measured) w.dimensions_known(w.view_window, notice.measured);
}

// Deletes the thumbnails of the items farther from the visible position than
// the new one, farthest first, until the new one fits with an eighth of the
// budget to spare. 1 when it fits then. Under the run's lock.
int make_room(ThumbRun& w, BudgetUse& use, std::size_t more, int position, StoreNotice* notice) {
    const int distance = std::abs(position - w.visible);
    std::vector<std::pair<int, int>> farther;  // distance, position
    int index = 0;
    for (PtrNode* node = w.items; node; node = node->next, ++index) {
        auto* item = static_cast<FolderItem*>(node->data);
        int d = std::abs(index - w.visible);
        if (item && item->thumbnail.bitmap && d > distance) farther.emplace_back(d, index);
    }
    std::sort(farther.begin(), farther.end(), std::greater<>());
    const ThumbBudget roomy{w.budget.max_thumbnails - w.budget.max_thumbnails / 8,
                            w.budget.max_bytes - w.budget.max_bytes / 8};
    for (const auto& [d, index_of_far] : farther) {
        if (use.fits(more, roomy)) break;
        auto* item = static_cast<FolderItem*>(ptrlist_at(w.items, index_of_far)->data);
        {
            ThumbnailLock lock;
            use.bytes -= std::min(use.bytes, bitmap_bytes(item->thumbnail.bitmap));
            --use.thumbnails;
            DeleteObject(item->thumbnail.bitmap);
            item->thumbnail.bitmap = nullptr;
            // Made again when it is shown; its dimensions stay known.
            item->thumbnail_box_width = item->thumbnail_box_height = 0;
            item->thumbnail_fresh = 1;
        }
        notice->repaint.push_back(index_of_far);
        w.gave_up = 1;
    }
    return use.fits(more, w.budget);
}

// Puts a result into the item at position of the view's list (which does
// not change while a run goes on); its cell is repainted.
void thumbs_store(ThumbRun& w, FolderItem* item, int position, const ThumbnailResult& result, StoreNotice* notice) {
    {
        ThumbnailLock lock;
        if (item->thumbnail.bitmap) DeleteObject(item->thumbnail.bitmap);
        item->thumbnail.width = result.width;
        item->thumbnail.height = result.height;
        item->thumbnail.bitmap = result.bitmap;
        item->thumbnail_box_width = w.box_width;
        item->thumbnail_box_height = w.box_height;
        item->thumbnail_fresh = 1;
    }
    notice->repaint.push_back(position);
    notice->measured = item;
}

// Stores a result within the budget, making room farther from the view
// when it must; a result farther than everything kept keeps only its
// dimensions. Under the run's lock.
void keep_result(ThumbRun& w, FolderItem* item, int position, const ThumbnailResult& result, StoreNotice* notice) {
    // The old thumbnail goes when the new one is stored: count without it.
    const std::size_t bytes = bitmap_bytes(result.bitmap);
    BudgetUse without_old = w.use;
    if (item->thumbnail.bitmap) {
        without_old.bytes -= std::min(w.use.bytes, bitmap_bytes(item->thumbnail.bitmap));
        --without_old.thumbnails;
    }
    if (result.bitmap && !without_old.fits(bytes, w.budget) && !make_room(w, without_old, bytes, position, notice)) {
        // The bitmap is left for later, the dimensions are known now.
        DeleteObject(result.bitmap);
        {
            ThumbnailLock lock;
            item->thumbnail.width = result.width;
            item->thumbnail.height = result.height;
            item->thumbnail_fresh = 1;
        }
        notice->measured = item;
        w.use = without_old;
        if (item->thumbnail.bitmap) {
            ++w.use.thumbnails;
            w.use.bytes += bitmap_bytes(item->thumbnail.bitmap);
        }
        w.gave_up = 1;
        return;
    }
    thumbs_store(w, item, position, result, notice);
    w.use = without_old;
    if (result.bitmap) {
        ++w.use.thumbnails;
        w.use.bytes += bytes;
    }
}

bool passed_over(const FolderItem* item, const ThumbRun& w) {
    if (!item || item_has_nothing_to_read(item)) return true;
    if (item->not_a_picture) return true;
    // A result made for this box is not made again.
    return item->thumbnail_box_width == w.box_width && item->thumbnail_box_height == w.box_height;
}

// Points the walk at position (out of range: the head), the whole list
// still to go; under the run's lock.
void aim_walk(ThumbRun& w, int position) {
    PtrNode* first = position > 0 ? ptrlist_at(w.items, position) : nullptr;
    w.next = first ? first : w.items;
    w.next_position = first ? position : 0;
    w.left = w.count + 1;
    w.visible = std::max(w.next_position, 1);
}

// The first decoder in sets the walk up; 0 when the run ended early
// (nothing to do, or stopped meanwhile).
int walk_begin(ThumbRun& w) {
    RunLock lock(w);
    if (w.set_up) return !w.ended_early;
    w.set_up = 1;
    if (!w.items || w.stop) {
        w.ended_early = 1;
        return 0;
    }
    if (w.plugins) {
        plugins_hold(w.plugins);
        w.plugins_held = 1;
    }
    w.count = ptrlist_count(w.items);
    aim_walk(w, w.start_position);
    w.use = count_thumbnails(w.items);
    w.gave_up = 0;
    return 1;
}

// The last decoder out lets the plug-ins' hosts go, and marks a walk that did not
// end early as finished.
void walk_end(ThumbRun& w) {
    RunLock lock(w);
    if (--w.walking > 0) return;
    w.next = nullptr;
    w.left = 0;
    if (w.plugins_held) plugins_let_go(w.plugins);
    if (!w.ended_early) w.finished = 1;
}

// The next item of the walk to decode, and its position in the view's
// list; 0 once the list is done or the run is stopped.
int take_item(ThumbRun& w, FolderItem** item, int* position) {
    RunLock lock(w);
    while (w.left > 0 && !w.stop) {
        auto* candidate = static_cast<FolderItem*>(w.next->data);
        const int here = w.next_position;
        --w.left;
        w.next = w.next->next ? w.next->next : w.items;
        w.next_position = w.next == w.items ? 0 : here + 1;
        if (passed_over(candidate, w)) continue;
        *item = candidate;
        *position = here;
        return 1;
    }
    return 0;
}

// The cache's key for the item's file, as the listing found it (a file
// written since is listed again, its thumbnail made again); false when the
// run has no cache.
bool cache_key_of(const ThumbRun& w, const WCHAR* path, const FolderItem* item, ThumbnailKey* key) {
    if (!w.cache) return false;
    *key = ThumbnailKey{path, std::uint64_t(item->size_high) << 32 | item->size_low,
                        std::uint64_t(item->write_time.dwHighDateTime) << 32 | item->write_time.dwLowDateTime,
                        w.box_width, w.box_height, w.upright};
    return true;
}

// What one file gives: its thumbnail (1), nothing to store (0), or the
// run's end for this decoder (-1: stopped; it stores nothing more).
int make_item_thumbnail(ThumbRun& w, const FolderItem* item, PictureScratch* scratch, ThumbnailResult* result,
                        int* not_a_picture) {
    *not_a_picture = 0;
    const std::wstring path = item->path;
    // A path of MAX_PATH units or more is read through its \\?\ form.
    const std::vector<WCHAR> file = long_path_form(path.c_str());
    if (file.empty()) return 0;
    ThumbnailKey key{};
    const bool cached = cache_key_of(w, path.c_str(), item, &key);
    if (cached && thumbnail_cache_look_up(w.cache, key, result)) return 1;
    ThumbnailRefusal refusal{};
    if (make_thumbnail(file.data(), w.box_width, w.box_height, result, w.plugins, scratch, w.upright, &refusal)) {
        // A run given up stores nothing more: the cache may be closed behind it.
        if (w.stop) {
            if (result->bitmap) DeleteObject(result->bitmap);
            return -1;
        }
        if (cached) thumbnail_cache_store(w.cache, key, *result);
        return 1;
    }
    if (refusal == ThumbnailRefusal::Stopped || w.stop) return -1;
    *not_a_picture = refusal == ThumbnailRefusal::NotAPicture;
    return 0;
}

// One decoder's walk: it takes items in the walk's order, N decoders
// side by side, so the first visible cells still come first. The stop is
// checked before every item and every store.
void decode_items(ThumbRun& w) {
    if (!walk_begin(w)) {
        walk_end(w);
        return;
    }
    // The readers' and scaler's memory, used again from picture to picture
    // and given back when the run ends; the decoders share the amount kept
    // between pictures.
    PictureScratch scratch{};
    scratch.kept_most = picture_scratch_kept_bytes / std::size_t(w.decoder_count);
    scratch.stop = &w.stop;

    FolderItem* item = nullptr;
    int position = 0;
    while (take_item(w, &item, &position)) {
        ThumbnailResult result{};
        int not_a_picture = 0;
        const int made = make_item_thumbnail(w, item, &scratch, &result, &not_a_picture);
        if (made < 0) break;
        StoreNotice notice;
        {
            RunLock lock(w);
            if (w.stop) {
                if (result.bitmap) DeleteObject(result.bitmap);
                break;
            }
            if (made) {
                keep_result(w, item, position, result, &notice);
            } else {
                // A cell waiting for a thumbnail shows its icon now.
                ThumbnailLock lock;
                item->not_a_picture = not_a_picture;
                item->thumbnail_fresh = 1;
                notice.repaint.push_back(position);
            }
        }
        send_notice(w, notice);
    }

    picture_scratch_free(&scratch);
    picture_loader_end_thread();
    walk_end(w);
}

DWORD WINAPI thumbs_thread(void* parameter) {
    auto* decoder = static_cast<ThumbDecoder*>(parameter);
    ThumbRun* run = decoder->run;
    decode_items(*run);
    run_release(run);
    return 0;
}

void forget_run(ThumbWorker& worker) {
    ThumbRun* run = worker.run;
    worker.gave_up = run->gave_up;
    for (int i = 0; i < run->decoder_count; ++i) CloseHandle(run->decoders[i].thread);
    worker.run = nullptr;
    run_release(run);
}

// A run whose walk has ended is forgotten here, on the GUI thread.
void reap_finished(ThumbWorker& worker) {
    if (!worker.run || !worker.run->finished) return;
    for (int i = 0; i < worker.run->decoder_count; ++i) WaitForSingleObject(worker.run->decoders[i].thread, INFINITE);
    forget_run(worker);
}

// A run of count decoders with the source's inputs, its threads made
// suspended; null when not even one thread could be made.
ThumbRun* new_run(HWND view, int start_position, const ThumbRunSource& source, const ThumbBudget& budget,
                  int count) {
    auto* run = new (std::nothrow) ThumbRun{};
    if (!run) return nullptr;
    run->decoders = new (std::nothrow) ThumbDecoder[std::size_t(count)]{};
    if (!run->decoders) {
        delete run;
        return nullptr;
    }
    InitializeCriticalSection(&run->lock);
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
    run->budget = budget;
    for (int i = 0; i < count; ++i) {
        ThumbDecoder& decoder = run->decoders[run->decoder_count];
        decoder.run = run;
        decoder.thread = CreateThread(nullptr, 0, thumbs_thread, &decoder, CREATE_SUSPENDED, nullptr);
        if (!decoder.thread) {
            break;
        }
        ++run->decoder_count;
    }
    // This thread's reference and each decoder's.
    run->references = 1 + run->decoder_count;
    run->walking = run->decoder_count;
    if (run->decoder_count == 0) {
        run_release(run);
        return nullptr;
    }
    return run;
}

}  // namespace

int thumbs_decoder_count(int asked) {
    int count = asked;
    if (count <= 0) {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        count = int(system.dwNumberOfProcessors);
    }
    return std::clamp(count, 1, kMostThumbDecoders);
}

void thumbs_stop(ThumbWorker& worker) {
    if (!worker.run) return;
    ThumbRun* run = worker.run;
    run->stop = 1;
    // The readers give a picture up between rows and a plug-in's host is
    // ended, so each decoder is out within milliseconds.
    for (int i = 0; i < run->decoder_count; ++i) WaitForSingleObject(run->decoders[i].thread, INFINITE);
    forget_run(worker);
}

int thumbs_start(ThumbWorker& worker, HWND view, int start_position, const ThumbRunSource& source) {
    reap_finished(worker);
    if (worker.run) return 0;
    ThumbRun* run = new_run(view, start_position, source, worker.budget, thumbs_decoder_count(source.decoders));
    if (!run) return 0;
    worker.run = run;
    for (int i = 0; i < run->decoder_count; ++i) {
        SetThreadPriority(run->decoders[i].thread, THREAD_PRIORITY_BELOW_NORMAL);
        ResumeThread(run->decoders[i].thread);
    }
    return 1;
}

int thumbs_retarget(ThumbWorker& worker, HWND view, int position, const ThumbRunSource& source) {
    reap_finished(worker);
    if (ThumbRun* run = worker.run) {
        RunLock lock(*run);
        // A walk under way goes on from there; one not set up yet starts there.
        if (run->set_up && run->left > 0) aim_walk(*run, position);
        else if (!run->set_up) run->start_position = position;
        return 1;
    }
    // A finished run made everything it could keep.
    if (!worker.gave_up) return 0;
    return thumbs_start(worker, view, position, source);
}

void thumbs_set_idle(ThumbWorker& worker, int idle) {
    if (!thumbs_running(worker)) return;
    for (int i = 0; i < worker.run->decoder_count; ++i)
        SetThreadPriority(worker.run->decoders[i].thread, idle ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_BELOW_NORMAL);
}

int thumbs_running(const ThumbWorker& worker) { return worker.run && !worker.run->finished; }
