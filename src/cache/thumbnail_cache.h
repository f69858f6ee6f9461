// The thumbnail cache: thumbnails made before, kept in one SQLite file so
// that a folder seen before shows them without decoding. The only code that
// knows SQL. Safe to call from any number of threads at once; look-ups run
// on the caller's thread, every write goes to the cache's own writer thread,
// batched into transactions, so storing and forgetting never wait for the
// database. A file that cannot be used is a miss, never an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_file.h"
#include "pictures/picture_loader.h"

struct ThumbnailCache;

// Which thumbnail a row holds: the file as it was when it was decoded, and
// how it was fitted. Any difference is a miss.
struct ThumbnailKey {
    const PathChar* path;  // exact path
    std::uint64_t file_size;
    std::uint64_t write_time;  // the file's last write as one number (FILETIME)
    int box_width;
    int box_height;
    int upright;  // pictures stored turned were turned upright
};

using CachePath = std::basic_string<PathChar>;

// Opens the cache in the first of the files that can be written (files in
// order of preference), on the writer thread; look-ups made meanwhile wait
// for it up to half a second, then miss; writes are queued. A file another
// process holds busy is no file that cannot be written: it is waited for (a
// minute at most, look-ups missing meanwhile), never passed over. max_bytes bounds what the rows
// hold: past it the least recently used go. Null only when memory or a
// thread cannot be had; a cache none of whose files works just misses.
ThumbnailCache* thumbnail_cache_open(const std::vector<CachePath>& files, std::uint64_t max_bytes);
// Writes what is queued and closes the file; null is nothing.
void thumbnail_cache_close(ThumbnailCache* cache);

// 1 and the thumbnail (a new bitmap, the caller's) when the cache has the
// one key describes; 0 otherwise, *result untouched.
int thumbnail_cache_look_up(ThumbnailCache* cache, const ThumbnailKey& key, ThumbnailResult* result);
// Queues the decoder's result for key; the pixels are copied now.
void thumbnail_cache_store(ThumbnailCache* cache, const ThumbnailKey& key, const ThumbnailResult& result);
// Queues dropping the rows of the file or folder at path, and of everything
// under it: it was deleted, renamed or moved.
void thumbnail_cache_forget(ThumbnailCache* cache, const PathChar* path);
// Queues dropping the rows of files directly in folder whose names (with
// the folder and a separator before them, the paths) are not among paths:
// the folder was listed without them.
void thumbnail_cache_keep_only(ThumbnailCache* cache, const PathChar* folder, std::vector<CachePath> paths);

// Waits until everything queued so far is written (tests, benchmarks, exit).
void thumbnail_cache_flush(ThumbnailCache* cache);

struct ThumbnailCacheCounts {
    long long hits;
    long long misses;
    long long rows;   // in the file, after the last flush
    long long bytes;  // the rows' size as the limit counts it
};
ThumbnailCacheCounts thumbnail_cache_counts(ThumbnailCache* cache);
// The file in use; empty when none works (yet).
CachePath thumbnail_cache_file(ThumbnailCache* cache);

#ifdef _WIN32
// Where the cache file may live, in order: beside the executable (the
// program stays portable), then the user's local application data folder.
std::vector<CachePath> thumbnail_cache_places();
#endif

// The process's cache, opened at start when the settings want one; null
// when there is none.
extern ThumbnailCache* thumbnail_cache;
