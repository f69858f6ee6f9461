#include "cache/thumbnail_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "cache/thumbnail_row.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

ThumbnailCache* thumbnail_cache = nullptr;

namespace {

// Byte strings: paths as their code units, pixels.
using Bytes = std::string;

#ifdef _WIN32
constexpr PathChar kSeparator = L'\\';
#else
constexpr PathChar kSeparator = '/';
#endif

// Marks the file as this cache's; a database of anything else at its name
// is replaced like a damaged one.
constexpr int kApplicationId = 0x4B564331;
constexpr int kSchemaVersion = 1;
// What a row costs besides its pixels and path: the key's numbers, the
// indexes' entries, the page's bookkeeping, roughly.
constexpr long long kRowOverhead = 96;
// Stores queued beyond this are dropped: the writer is behind, and the
// decoders must not wait for it.
constexpr std::size_t kMaxQueuedBytes = std::size_t(64) << 20;
// How long look-ups share one read transaction: what was written meanwhile
// is seen after at most this long.
constexpr std::chrono::milliseconds kReadingTime{100};

// Paths are compared as their exact code units, never as text: a UTF-16
// name with a lone surrogate is still one name.
Bytes path_bytes(const PathChar* path, std::size_t length) {
    const auto* first = reinterpret_cast<const unsigned char*>(path);
    return Bytes(first, first + length * sizeof(PathChar));
}

Bytes path_bytes(const PathChar* path) { return path_bytes(path, std::char_traits<PathChar>::length(path)); }

Bytes folder_bytes(const PathChar* path) {
    const std::size_t length = std::char_traits<PathChar>::length(path);
    std::size_t folder = length;
    while (folder > 0 && path[folder - 1] != kSeparator) --folder;
    return path_bytes(path, folder > 0 ? folder - 1 : 0);
}

struct CacheJob {
    enum Kind { Store, Touch, Forget, KeepOnly } kind = Store;
    Bytes path;  // Forget, KeepOnly: the file or folder
    std::uint64_t file_size = 0;
    std::uint64_t write_time = 0;
    int box_width = 0;
    int box_height = 0;
    int upright = 0;
    int picture_width = 0;
    int picture_height = 0;
    int width = 0;
    int height = 0;
    Bytes pixels;  // raw, packed by the writer
    long long row = 0;  // Touch
    std::set<Bytes> keep;  // KeepOnly
};

bool damage_code(int code) {
    code &= 0xFF;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

struct Statement {
    sqlite3_stmt* statement = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement != nullptr; }
};

void bind_bytes(sqlite3_stmt* statement, int index, const Bytes& bytes) {
    // A string's data is never null: an empty one binds as a blob, not as null.
    sqlite3_bind_blob(statement, index, bytes.data(), int(bytes.size()), SQLITE_STATIC);
}

// How long a connection waits for another's lock (another process's, or
// the writer's), in milliseconds.
const int kWriterPatience = 2000;
const int kReaderPatience = 200;
// An opening that meets another process's lock tries again this often, for
// at most this long.
constexpr std::chrono::milliseconds kBusyOpenPause{50};
constexpr std::chrono::seconds kBusyOpenPatience{60};

// SQLite's own wait sleeps whole seconds where it was built without usleep:
// steps of 2 ms everywhere instead.
int wait_for_lock(void* patience, int attempts) {
    if (attempts * 2 >= *static_cast<const int*>(patience)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

int open_connection(const CachePath& file, int create, sqlite3** db) {
    *db = nullptr;
#ifdef _WIN32
    // SQLite takes names as UTF-8 and gives them back to the system as
    // UTF-16; a name with a lone surrogate cannot make that trip exactly.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, file.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    std::string name(std::size_t(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, file.c_str(), -1, name.data(), bytes, nullptr, nullptr) !=
        bytes)
        return 0;
#else
    const std::string& name = file;
#endif
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(name.c_str(), db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
        return 0;
    }
    sqlite3_extended_result_codes(*db, 1);
    return 1;
}

void remove_file(const CachePath& file) {
#ifdef _WIN32
    DeleteFileW(file.c_str());
#else
    std::remove(file.c_str());
#endif
}

// The database and what SQLite keeps beside it.
void remove_database(const CachePath& file) {
    remove_file(file);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        CachePath side = file;
        for (const char* c = suffix; *c; ++c) side.push_back(PathChar(*c));
        remove_file(side);
    }
}

long long single_number(sqlite3* db, const char* sql, int* code) {
    Statement query(db, sql);
    if (!query) {
        *code = sqlite3_extended_errcode(db);
        return 0;
    }
    *code = sqlite3_step(query.statement);
    if (*code != SQLITE_ROW) return 0;
    *code = SQLITE_OK;
    return sqlite3_column_int64(query.statement, 0);
}

// Busy is another connection's lock (another Korvane writing): the file is
// fine, only not now.
bool busy_code(int code) {
    code &= 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

enum class SchemaResult { Ready, Damaged, Busy, Unusable };

SchemaResult failure_of(int code) {
    if (damage_code(code)) return SchemaResult::Damaged;
    return busy_code(code) ? SchemaResult::Busy : SchemaResult::Unusable;
}

// The tables as this code reads them, read without a write lock.
SchemaResult check_tables(sqlite3* db) {
    Statement check(db, "SELECT t.path, t.folder, t.file_size, t.write_time, t.picture_width, t.picture_height,"
                        " t.width, t.height, t.row_bytes, t.used, p.packed"
                        " FROM thumbnails t JOIN thumbnail_pixels p ON p.id = t.id LIMIT 1");
    if (!check) return failure_of(sqlite3_extended_errcode(db));
    const int code = sqlite3_step(check.statement);
    if (code != SQLITE_ROW && code != SQLITE_DONE) return failure_of(sqlite3_extended_errcode(db));
    return SchemaResult::Ready;
}

// Makes the file this cache's (creating its table in a new file) and proves
// it can be read. A file already made needs no write, so another process
// writing its thumbnails never holds an opening back; one it is making
// right now is Busy for a moment.
SchemaResult prepare_schema(sqlite3* db) {
    int code = SQLITE_OK;
    const long long application = single_number(db, "PRAGMA application_id", &code);
    if (code != SQLITE_OK) return failure_of(code);
    const long long pages = single_number(db, "PRAGMA page_count", &code);
    if (code != SQLITE_OK) return failure_of(code);
    // No mark yet is a new file, or one another process is making right now.
    if (application != 0 && application != kApplicationId) return SchemaResult::Damaged;
    const long long version = single_number(db, "PRAGMA user_version", &code);
    if (code != SQLITE_OK) return failure_of(code);
    // Only a new file takes these: the vacuum mode lets evictions give their
    // pages back to the system, and large pages keep a row's pixels in few.
    if (pages == 0)
        sqlite3_exec(db, "PRAGMA page_size = 16384; PRAGMA auto_vacuum = INCREMENTAL", nullptr, nullptr, nullptr);
    // Readers never wait for the writer, another process's included.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    // A row replaced by a new one takes its pixels along too.
    sqlite3_exec(db, "PRAGMA recursive_triggers = ON", nullptr, nullptr, nullptr);
    if (application == kApplicationId && version == kSchemaVersion) {
        const SchemaResult tables = check_tables(db);
        if (tables != SchemaResult::Unusable) return tables;
        // Tables missing from a marked file: made again below.
    }
    // The pixels apart from the rest: marking a row used, summing sizes and
    // finding the oldest never read or write them.
    const char* schema =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS thumbnails("
        " id INTEGER PRIMARY KEY, path BLOB NOT NULL, box_width INTEGER NOT NULL, box_height INTEGER NOT NULL,"
        " upright INTEGER NOT NULL, folder BLOB NOT NULL, file_size INTEGER NOT NULL, write_time INTEGER NOT NULL,"
        " picture_width INTEGER NOT NULL, picture_height INTEGER NOT NULL, width INTEGER NOT NULL,"
        " height INTEGER NOT NULL, row_bytes INTEGER NOT NULL, used INTEGER NOT NULL,"
        " UNIQUE(path, box_width, box_height, upright));"
        "CREATE TABLE IF NOT EXISTS thumbnail_pixels(id INTEGER PRIMARY KEY, packed BLOB NOT NULL);"
        "CREATE INDEX IF NOT EXISTS thumbnails_by_use ON thumbnails(used);"
        "CREATE INDEX IF NOT EXISTS thumbnails_by_folder ON thumbnails(folder);"
        "CREATE TRIGGER IF NOT EXISTS thumbnail_pixels_go AFTER DELETE ON thumbnails"
        " BEGIN DELETE FROM thumbnail_pixels WHERE id = old.id; END;"
        "PRAGMA application_id = 1263944497;"
        "PRAGMA user_version = 1;"
        "COMMIT;";
    static_assert(kApplicationId == 1263944497 && kSchemaVersion == 1, "the schema text spells both");
    std::string script = schema;
    // A file of an older layout starts again empty.
    if (version != 0 && version != kSchemaVersion)
        script = "DROP TABLE IF EXISTS thumbnails; DROP TABLE IF EXISTS thumbnail_pixels;" + script;
    code = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        code = sqlite3_extended_errcode(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure_of(code);
    }
    return check_tables(db);
}

}  // namespace

struct ThumbnailCache {
    std::vector<CachePath> files;
    long long max_bytes;

    std::mutex lock;  // guards the queue and the writer's state below
    std::condition_variable wake_writer;
    std::condition_variable changed;  // readiness, and progress of the writes
    std::deque<CacheJob> jobs;
    std::size_t queued_bytes = 0;
    long long jobs_queued = 0;
    long long jobs_done = 0;
    int ready = 0;
    int stopping = 0;

    // The writer's connection, its own; the readers' one, used under reader_lock.
    sqlite3* writer = nullptr;
    std::mutex reader_lock;
    sqlite3* reader = nullptr;
    sqlite3_stmt* look_up = nullptr;
    // Look-ups share a read transaction for a while: each of its own costs
    // the file's locks, a good part of a hit under Wine.
    int reading = 0;
    std::chrono::steady_clock::time_point reading_since;
    int reading_open = 0;  // under lock: for the writer, which ends one left open
    CachePath file;  // the one opened

    std::atomic<int> damaged{0};
    long long next_use = 1;  // the writer's: rows are used in the order the writer sees them
    std::atomic<long long> hits{0};
    std::atomic<long long> misses{0};
    long long bytes = 0;  // writer's running total, checked against the database before evicting

    std::thread thread;
};

namespace {

// With reader_lock held.
void end_reading(ThumbnailCache& cache) {
    if (!cache.reading) return;
    sqlite3_exec(cache.reader, "COMMIT", nullptr, nullptr, nullptr);
    cache.reading = 0;
    std::lock_guard writer_state(cache.lock);
    cache.reading_open = 0;
}

void end_reading_now(ThumbnailCache& cache) {
    std::lock_guard guard(cache.reader_lock);
    end_reading(cache);
}

void close_connections(ThumbnailCache& cache) {
    std::lock_guard guard(cache.reader_lock);
    end_reading(cache);
    sqlite3_finalize(cache.look_up);
    cache.look_up = nullptr;
    sqlite3_close(cache.reader);
    cache.reader = nullptr;
    sqlite3_close(cache.writer);
    cache.writer = nullptr;
}

enum class OpenResult { Opened, Busy, Unusable };

// Opens file for the writer and the readers; a damaged file (or one of
// something else) is replaced once by a new one. Busy: another connection
// holds a lock the opening needs; the file is not to be given up for that.
OpenResult open_file(ThumbnailCache& cache, const CachePath& file) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* writer = nullptr;
        if (!open_connection(file, 1, &writer)) return OpenResult::Unusable;
        sqlite3_busy_handler(writer, wait_for_lock, const_cast<int*>(&kWriterPatience));
        const SchemaResult schema = prepare_schema(writer);
        if (schema == SchemaResult::Ready) {
            sqlite3* reader = nullptr;
            sqlite3_stmt* look_up = nullptr;
            if (open_connection(file, 0, &reader)) {
                // A reader waits briefly for another process's recovery of
                // the log, never for a writer.
                sqlite3_busy_handler(reader, wait_for_lock, const_cast<int*>(&kReaderPatience));
                sqlite3_prepare_v3(reader,
                                   "SELECT t.id, t.file_size, t.write_time, t.picture_width, t.picture_height,"
                                   " t.width, t.height, p.packed"
                                   " FROM thumbnails t JOIN thumbnail_pixels p ON p.id = t.id"
                                   " WHERE t.path = ?1 AND t.box_width = ?2 AND t.box_height = ?3 AND t.upright = ?4",
                                   -1, SQLITE_PREPARE_PERSISTENT, &look_up, nullptr);
            }
            if (!look_up) {
                const int code = reader ? sqlite3_extended_errcode(reader) : SQLITE_CANTOPEN;
                sqlite3_close(reader);
                sqlite3_close(writer);
                return busy_code(code) ? OpenResult::Busy : OpenResult::Unusable;
            }
            int code = SQLITE_OK;
            const long long used = single_number(writer, "SELECT coalesce(max(used), 0) FROM thumbnails", &code);
            cache.bytes = single_number(writer, "SELECT coalesce(sum(row_bytes), 0) FROM thumbnails", &code);
            cache.next_use = used + 1;
            std::lock_guard guard(cache.reader_lock);
            cache.writer = writer;
            cache.reader = reader;
            cache.look_up = look_up;
            cache.file = file;
            return OpenResult::Opened;
        }
        sqlite3_close(writer);
        if (schema == SchemaResult::Busy) return OpenResult::Busy;
        if (schema != SchemaResult::Damaged) return OpenResult::Unusable;
        remove_database(file);
    }
    return OpenResult::Unusable;
}

// The file's folder, made when missing (the one under the user's
// application data is Korvane's own).
void make_folder_of(const CachePath& file) {
    const std::size_t separator = file.find_last_of(kSeparator);
    if (separator == CachePath::npos || separator == 0) return;
    const CachePath folder = file.substr(0, separator);
#ifdef _WIN32
    CreateDirectoryW(folder.c_str(), nullptr);
#else
    mkdir(folder.c_str(), 0777);
#endif
}

// Marks the cache ready: look-ups go on (and miss) without waiting for it.
void mark_ready(ThumbnailCache& cache) {
    {
        std::lock_guard guard(cache.lock);
        cache.ready = 1;
    }
    cache.changed.notify_all();
}

int stopping(ThumbnailCache& cache) {
    std::lock_guard guard(cache.lock);
    return cache.stopping;
}

// Only a file that cannot be used moves the cache to the next place: one
// another Korvane holds busy is waited for (look-ups miss meanwhile), a
// while at most, and then no cache is used rather than a second file.
int open_any(ThumbnailCache& cache) {
    for (const CachePath& file : cache.files) {
        if (file.empty()) continue;
        if (&file != &cache.files.front()) make_folder_of(file);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const OpenResult opened = open_file(cache, file);
            if (opened == OpenResult::Opened) return 1;
            if (opened == OpenResult::Unusable) break;
            mark_ready(cache);
            if (stopping(cache) || std::chrono::steady_clock::now() - start > kBusyOpenPatience) return 0;
            std::this_thread::sleep_for(kBusyOpenPause);
        }
    }
    return 0;
}

void note_result(ThumbnailCache& cache, int code) {
    if (damage_code(code)) cache.damaged = 1;
}

int run(ThumbnailCache& cache, sqlite3_stmt* statement) {
    const int code = sqlite3_step(statement);
    note_result(cache, code);
    sqlite3_reset(statement);
    return code;
}

void write_store(ThumbnailCache& cache, sqlite3_stmt* insert, sqlite3_stmt* insert_pixels, CacheJob& job) {
    const std::vector<unsigned char> packed = thumbnail_pixels_pack(job.pixels.data(), job.width, job.height);
    if (packed.empty()) return;
    const long long row_bytes = (long long)(packed.size() + job.path.size()) + kRowOverhead;
    const PathChar* path = reinterpret_cast<const PathChar*>(job.path.data());
    CachePath text(path, job.path.size() / sizeof(PathChar));
    const Bytes folder = folder_bytes(text.c_str());
    bind_bytes(insert, 1, job.path);
    sqlite3_bind_int(insert, 2, job.box_width);
    sqlite3_bind_int(insert, 3, job.box_height);
    sqlite3_bind_int(insert, 4, job.upright);
    bind_bytes(insert, 5, folder);
    sqlite3_bind_int64(insert, 6, (long long)job.file_size);
    sqlite3_bind_int64(insert, 7, (long long)job.write_time);
    sqlite3_bind_int(insert, 8, job.picture_width);
    sqlite3_bind_int(insert, 9, job.picture_height);
    sqlite3_bind_int(insert, 10, job.width);
    sqlite3_bind_int(insert, 11, job.height);
    sqlite3_bind_int64(insert, 12, row_bytes);
    sqlite3_bind_int64(insert, 13, cache.next_use++);
    if (run(cache, insert) != SQLITE_DONE) return;
    sqlite3_bind_int64(insert_pixels, 1, sqlite3_last_insert_rowid(cache.writer));
    sqlite3_bind_blob(insert_pixels, 2, packed.data(), int(packed.size()), SQLITE_STATIC);
    if (run(cache, insert_pixels) == SQLITE_DONE) cache.bytes += row_bytes;
}

void write_keep_only(ThumbnailCache& cache, CacheJob& job) {
    std::vector<long long> gone;
    {
        Statement rows(cache.writer, "SELECT id, path FROM thumbnails WHERE folder = ?1");
        if (!rows) return;
        bind_bytes(rows.statement, 1, job.path);
        int code;
        while ((code = sqlite3_step(rows.statement)) == SQLITE_ROW) {
            const auto* first = static_cast<const unsigned char*>(sqlite3_column_blob(rows.statement, 1));
            const Bytes path(first, first + sqlite3_column_bytes(rows.statement, 1));
            if (!job.keep.count(path)) gone.push_back(sqlite3_column_int64(rows.statement, 0));
        }
        note_result(cache, code);
    }
    Statement erase(cache.writer, "DELETE FROM thumbnails WHERE id = ?1");
    if (!erase) return;
    for (long long row : gone) {
        sqlite3_bind_int64(erase.statement, 1, row);
        run(cache, erase.statement);
    }
}

// Least recently used rows go until an eighth of the limit is free again,
// so that the next few stores do not each evict.
void evict(ThumbnailCache& cache) {
    if (cache.bytes <= cache.max_bytes) return;
    int code = SQLITE_OK;
    cache.bytes = single_number(cache.writer, "SELECT coalesce(sum(row_bytes), 0) FROM thumbnails", &code);
    if (cache.bytes <= cache.max_bytes) return;
    const long long target = cache.max_bytes - cache.max_bytes / 8;
    std::vector<long long> gone;
    {
        Statement oldest(cache.writer, "SELECT id, row_bytes FROM thumbnails ORDER BY used");
        if (!oldest) return;
        long long left = cache.bytes;
        while (left > target && (code = sqlite3_step(oldest.statement)) == SQLITE_ROW) {
            gone.push_back(sqlite3_column_int64(oldest.statement, 0));
            left -= sqlite3_column_int64(oldest.statement, 1);
        }
        note_result(cache, code);
    }
    Statement erase(cache.writer, "DELETE FROM thumbnails WHERE id = ?1");
    if (!erase || sqlite3_exec(cache.writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    for (long long row : gone) {
        sqlite3_bind_int64(erase.statement, 1, row);
        run(cache, erase.statement);
    }
    if (sqlite3_exec(cache.writer, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(cache.writer, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    cache.bytes = single_number(cache.writer, "SELECT coalesce(sum(row_bytes), 0) FROM thumbnails", &code);
    sqlite3_exec(cache.writer, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
}

// One transaction for everything queued; a batch that cannot be written
// (another process holds the file too long, the disk is full) is dropped.
void write_batch(ThumbnailCache& cache, std::deque<CacheJob>& batch) {
    if (!cache.writer) return;
    Statement insert(cache.writer,
                     "INSERT OR REPLACE INTO thumbnails(path, box_width, box_height, upright, folder, file_size,"
                     " write_time, picture_width, picture_height, width, height, row_bytes, used)"
                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    Statement insert_pixels(cache.writer, "INSERT OR REPLACE INTO thumbnail_pixels(id, packed) VALUES(?1, ?2)");
    Statement touch(cache.writer, "UPDATE thumbnails SET used = ?2 WHERE id = ?1");
    Statement forget(cache.writer, "DELETE FROM thumbnails WHERE path = ?1 OR substr(path, 1, ?2) = ?3");
    if (!insert || !insert_pixels || !touch || !forget) {
        note_result(cache, sqlite3_extended_errcode(cache.writer));
        return;
    }
    const int begun = sqlite3_exec(cache.writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (begun != SQLITE_OK) {
        note_result(cache, sqlite3_extended_errcode(cache.writer));
        return;
    }
    for (CacheJob& job : batch) {
        switch (job.kind) {
        case CacheJob::Store:
            write_store(cache, insert.statement, insert_pixels.statement, job);
            break;
        case CacheJob::Touch:
            sqlite3_bind_int64(touch.statement, 1, job.row);
            sqlite3_bind_int64(touch.statement, 2, cache.next_use++);
            run(cache, touch.statement);
            break;
        case CacheJob::Forget: {
            Bytes under = job.path;
            const Bytes separator = path_bytes(&kSeparator, 1);
            under.insert(under.end(), separator.begin(), separator.end());
            bind_bytes(forget.statement, 1, job.path);
            sqlite3_bind_int(forget.statement, 2, int(under.size()));
            bind_bytes(forget.statement, 3, under);
            run(cache, forget.statement);
            break;
        }
        case CacheJob::KeepOnly:
            write_keep_only(cache, job);
            break;
        }
    }
    if (sqlite3_exec(cache.writer, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        note_result(cache, sqlite3_extended_errcode(cache.writer));
        sqlite3_exec(cache.writer, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    evict(cache);
}

void writer_thread(ThumbnailCache* cache) {
    open_any(*cache);
    mark_ready(*cache);
    for (;;) {
        std::deque<CacheJob> batch;
        {
            std::unique_lock guard(cache->lock);
            const auto work = [&] { return !cache->jobs.empty() || cache->stopping; };
            // A read transaction the look-ups left open would hold back the
            // log's checkpoints: it ends once they have paused a while.
            while (!work()) {
                if (!cache->reading_open) {
                    cache->wake_writer.wait(guard, [&] { return work() || cache->reading_open; });
                } else if (!cache->wake_writer.wait_for(guard, kReadingTime, work)) {
                    guard.unlock();
                    end_reading_now(*cache);
                    guard.lock();
                }
            }
            if (cache->jobs.empty()) break;
            batch.swap(cache->jobs);
        }
        // A damaged file found by any call is replaced before the next writes.
        if (cache->damaged.exchange(0) && cache->writer) {
            const CachePath file = cache->file;
            close_connections(*cache);
            remove_database(file);
            open_file(*cache, file);
        }
        write_batch(*cache, batch);
        std::size_t freed = 0;
        for (const CacheJob& job : batch) freed += job.pixels.size();
        {
            std::lock_guard guard(cache->lock);
            cache->queued_bytes -= std::min(cache->queued_bytes, freed);
            cache->jobs_done += (long long)batch.size();
        }
        cache->changed.notify_all();
    }
    close_connections(*cache);
}

void wait_until_ready(ThumbnailCache& cache) {
    std::unique_lock guard(cache.lock);
    cache.changed.wait(guard, [&] { return cache.ready != 0; });
}

void queue(ThumbnailCache& cache, CacheJob&& job) {
    {
        std::lock_guard guard(cache.lock);
        if (cache.stopping) return;
        if (job.kind == CacheJob::Store) {
            if (cache.queued_bytes + job.pixels.size() > kMaxQueuedBytes) return;
            cache.queued_bytes += job.pixels.size();
        }
        cache.jobs.push_back(std::move(job));
        ++cache.jobs_queued;
    }
    cache.wake_writer.notify_one();
}

}  // namespace

ThumbnailCache* thumbnail_cache_open(const std::vector<CachePath>& files, std::uint64_t max_bytes) {
    auto* cache = new (std::nothrow) ThumbnailCache{};
    if (!cache) return nullptr;
    try {
        cache->files = files;
        cache->max_bytes = (long long)std::min<std::uint64_t>(max_bytes, std::uint64_t(1) << 62);
        cache->thread = std::thread(writer_thread, cache);
    } catch (...) {
        delete cache;
        return nullptr;
    }
    return cache;
}

void thumbnail_cache_close(ThumbnailCache* cache) {
    if (!cache) return;
    {
        std::lock_guard guard(cache->lock);
        cache->stopping = 1;
    }
    cache->wake_writer.notify_one();
    cache->thread.join();
    delete cache;
}

int thumbnail_cache_look_up(ThumbnailCache* cache, const ThumbnailKey& key, ThumbnailResult* result) {
    if (!cache || !key.path || key.box_width <= 0 || key.box_height <= 0) return 0;
    // The file is opened in a few milliseconds at start; a decoder waits for
    // that, but briefly: a stop of the decoder waits for it in turn.
    {
        std::unique_lock guard(cache->lock);
        cache->changed.wait_for(guard, std::chrono::milliseconds(500), [&] { return cache->ready != 0; });
    }
    const Bytes path = path_bytes(key.path);
    ThumbnailRow row{};
    std::vector<unsigned char> packed;
    long long found = 0;
    {
        std::lock_guard guard(cache->reader_lock);
        sqlite3_stmt* look_up = cache->look_up;
        if (!look_up) {
            ++cache->misses;
            return 0;
        }
        const auto now = std::chrono::steady_clock::now();
        if (cache->reading && now - cache->reading_since > kReadingTime) end_reading(*cache);
        if (!cache->reading && sqlite3_exec(cache->reader, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
            cache->reading = 1;
            cache->reading_since = now;
            {
                std::lock_guard writer_state(cache->lock);
                cache->reading_open = 1;
            }
            cache->wake_writer.notify_one();
        }
        bind_bytes(look_up, 1, path);
        sqlite3_bind_int(look_up, 2, key.box_width);
        sqlite3_bind_int(look_up, 3, key.box_height);
        sqlite3_bind_int(look_up, 4, key.upright);
        const int code = sqlite3_step(look_up);
        note_result(*cache, code);
        if (code == SQLITE_ROW && sqlite3_column_int64(look_up, 1) == (long long)key.file_size &&
            sqlite3_column_int64(look_up, 2) == (long long)key.write_time) {
            found = sqlite3_column_int64(look_up, 0);
            row.picture_width = sqlite3_column_int(look_up, 3);
            row.picture_height = sqlite3_column_int(look_up, 4);
            row.width = sqlite3_column_int(look_up, 5);
            row.height = sqlite3_column_int(look_up, 6);
            const auto* first = static_cast<const unsigned char*>(sqlite3_column_blob(look_up, 7));
            const int bytes = sqlite3_column_bytes(look_up, 7);
            // Unpacked outside the lock, so that decoders look up in parallel.
            if (first && bytes > 0) packed.assign(first, first + bytes);
        }
        sqlite3_reset(look_up);
    }
    row.packed_pixels = packed.data();
    row.packed_bytes = packed.size();
    if (!found || !thumbnail_row_unpack(row, key.box_width, key.box_height, result)) {
        ++cache->misses;
        return 0;
    }
    ++cache->hits;
    CacheJob touch;
    touch.kind = CacheJob::Touch;
    touch.row = found;
    queue(*cache, std::move(touch));
    return 1;
}

void thumbnail_cache_store(ThumbnailCache* cache, const ThumbnailKey& key, const ThumbnailResult& result) {
    if (!cache || !key.path || key.box_width <= 0 || key.box_height <= 0) return;
    int width = 0, height = 0;
    const void* pixels = thumbnail_pixels_of(result.bitmap, &width, &height);
    if (!pixels) return;
    // Only what a look-up would take back.
    if (!thumbnail_fits_box(result.width, result.height, width, height, key.box_width, key.box_height)) return;
    try {
        CacheJob job;
        job.kind = CacheJob::Store;
        job.path = path_bytes(key.path);
        job.file_size = key.file_size;
        job.write_time = key.write_time;
        job.box_width = key.box_width;
        job.box_height = key.box_height;
        job.upright = key.upright;
        job.picture_width = result.width;
        job.picture_height = result.height;
        job.width = width;
        job.height = height;
        const auto* first = static_cast<const unsigned char*>(pixels);
        job.pixels.assign(first, first + std::size_t(width) * std::size_t(height) * 4);
        queue(*cache, std::move(job));
    } catch (...) {
        // Out of memory: the thumbnail is simply not kept.
    }
}

void thumbnail_cache_forget(ThumbnailCache* cache, const PathChar* path) {
    if (!cache || !path || !*path) return;
    try {
        CacheJob job;
        job.kind = CacheJob::Forget;
        job.path = path_bytes(path);
        queue(*cache, std::move(job));
    } catch (...) {
    }
}

void thumbnail_cache_keep_only(ThumbnailCache* cache, const PathChar* folder, std::vector<CachePath> paths) {
    if (!cache || !folder || !*folder) return;
    try {
        CacheJob job;
        job.kind = CacheJob::KeepOnly;
        job.path = path_bytes(folder);
        for (const CachePath& path : paths) job.keep.insert(path_bytes(path.c_str()));
        queue(*cache, std::move(job));
    } catch (...) {
    }
}

void thumbnail_cache_flush(ThumbnailCache* cache) {
    if (!cache) return;
    std::unique_lock guard(cache->lock);
    const long long target = cache->jobs_queued;
    cache->changed.wait(guard, [&] { return cache->ready && cache->jobs_done >= target; });
    guard.unlock();
    // Look-ups from now on see all of it.
    end_reading_now(*cache);
}

ThumbnailCacheCounts thumbnail_cache_counts(ThumbnailCache* cache) {
    ThumbnailCacheCounts counts{};
    if (!cache) return counts;
    wait_until_ready(*cache);
    counts.hits = cache->hits;
    counts.misses = cache->misses;
    std::lock_guard guard(cache->reader_lock);
    end_reading(*cache);
    if (!cache->reader) return counts;
    int code = SQLITE_OK;
    counts.rows = single_number(cache->reader, "SELECT count(*) FROM thumbnails", &code);
    counts.bytes = single_number(cache->reader, "SELECT coalesce(sum(row_bytes), 0) FROM thumbnails", &code);
    return counts;
}

CachePath thumbnail_cache_file(ThumbnailCache* cache) {
    if (!cache) return {};
    wait_until_ready(*cache);
    std::lock_guard guard(cache->reader_lock);
    return cache->file;
}
