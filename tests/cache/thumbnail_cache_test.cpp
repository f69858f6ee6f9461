// The thumbnail cache on real files: what comes back is what went in, bit
// for bit, and only for the same key; damaged files, the size limit, the
// rows of files that went, and two users of one file.
#include "cache/thumbnail_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <sqlite3.h>

#include "cache/thumbnail_row.h"
#include "pictures/resampler.h"
#include "support/test_support.h"

namespace {

using Path = std::basic_string<PathChar>;

// A thumbnail of noise, so that every pixel counts and rows do not pack
// to nothing.
ThumbnailResult noise_thumbnail(int picture_width, int picture_height, int box, unsigned seed) {
    const ThumbnailSize size = fit_into_box(picture_width, picture_height, box, box);
    void* pixels = nullptr;
    HBITMAP bitmap = make_dib32(size.width, size.height, &pixels);
    auto* bytes = static_cast<unsigned char*>(pixels);
    for (std::size_t i = 0; i < std::size_t(size.width) * size.height * 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (unsigned char)(seed >> 16);
    }
    return ThumbnailResult{picture_width, picture_height, bitmap};
}

std::vector<unsigned char> pixels_of(HBITMAP bitmap) {
    int width = 0, height = 0;
    const auto* pixels = static_cast<const unsigned char*>(thumbnail_pixels_of(bitmap, &width, &height));
    if (!pixels) return {};
    return std::vector<unsigned char>(pixels, pixels + std::size_t(width) * height * 4);
}

// name in folder_path, with the platform's separator.
Path in(const Path& folder_path, const char* name) {
#ifdef _WIN32
    return folder_path + L'\\' + picture_path(name);
#else
    return folder_path + '/' + name;
#endif
}

// "p7.jpg" and the like.
std::string numbered(const char* prefix, int number, const char* suffix = ".jpg") {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d%s", prefix, number, suffix);
    return name;
}

struct OwnedThumbnail {
    ThumbnailResult result{};
    ~OwnedThumbnail() {
        if (result.bitmap) DeleteObject(result.bitmap);
    }
};

class CacheTest : public ::testing::Test {
protected:
    TempDir folder;
    Path database = picture_path(folder.file("thumbs.db"));
    ThumbnailCache* cache = nullptr;

    ~CacheTest() override { thumbnail_cache_close(cache); }

    void reopen(std::uint64_t max_bytes = std::uint64_t(256) << 20) {
        thumbnail_cache_close(cache);
        cache = thumbnail_cache_open({database}, max_bytes);
        ASSERT_NE(cache, nullptr);
        thumbnail_cache_flush(cache);  // open: look-ups before miss
    }
    Path path_of(const std::string& name) { return picture_path(folder.file(name)); }
    static ThumbnailKey key_of(const Path& path, int box = 128) { return ThumbnailKey{path.c_str(), 1000, 5000, box, box, 1}; }

    // Stores the noise thumbnail of seed number as the file "k<number>.jpg".
    void store_into(ThumbnailCache* into, int number) {
        OwnedThumbnail made;
        made.result = noise_thumbnail(400, 300, 128, unsigned(number));
        const Path path = path_of(numbered("k", number));
        thumbnail_cache_store(into, key_of(path), made.result);
    }
    // Stores a noise thumbnail for key and gives back its pixels.
    std::vector<unsigned char> store(const ThumbnailKey& key, unsigned seed = 1) {
        OwnedThumbnail made;
        made.result = noise_thumbnail(400, 300, key.box_width, seed);
        thumbnail_cache_store(cache, key, made.result);
        return pixels_of(made.result.bitmap);
    }
    // The pixels the cache gives for key; empty on a miss.
    std::vector<unsigned char> look_up(const ThumbnailKey& key) {
        OwnedThumbnail found;
        if (!thumbnail_cache_look_up(cache, key, &found.result)) return {};
        EXPECT_EQ(found.result.width, 400);
        EXPECT_EQ(found.result.height, 300);
        return pixels_of(found.result.bitmap);
    }
};

}  // namespace

TEST_F(CacheTest, AThumbnailComesBackBitForBitAfterARestart) {
    reopen();
    const Path a = path_of("a.jpg");
    const std::vector<unsigned char> stored = store(key_of(a));
    ASSERT_EQ(stored.size(), 128u * 96 * 4);
    reopen();
    EXPECT_EQ(look_up(key_of(a)), stored);
    EXPECT_EQ(thumbnail_cache_counts(cache).hits, 1);
    EXPECT_EQ(thumbnail_cache_file(cache), database);
}

TEST_F(CacheTest, AnyDifferenceInTheKeyIsAMiss) {
    reopen();
    const Path a = path_of("a.jpg");
    const Path longer = path_of("a.jpgx");
    const Path other_case = path_of("A.jpg");
    const std::vector<unsigned char> stored = store(key_of(a));
    thumbnail_cache_flush(cache);
    ThumbnailKey changed[] = {key_of(a), key_of(a), key_of(a), key_of(a), key_of(a), key_of(longer), key_of(other_case)};
    changed[0].file_size += 1;
    changed[1].write_time += 1;
    changed[2].box_width = 127;
    changed[3].box_height = 200;
    changed[4].upright = 0;
    for (const ThumbnailKey& key : changed) EXPECT_TRUE(look_up(key).empty()) << (&key - changed);
    EXPECT_EQ(look_up(key_of(a)), stored);
    EXPECT_EQ(thumbnail_cache_counts(cache).misses, 7);
}

TEST_F(CacheTest, ARewrittenFileReplacesItsRow) {
    reopen();
    const Path a = path_of("a.jpg");
    ThumbnailKey before = key_of(a), after = key_of(a);
    after.write_time += 10'000'000;
    store(before, 1);
    const std::vector<unsigned char> newer = store(after, 2);
    thumbnail_cache_flush(cache);
    EXPECT_TRUE(look_up(before).empty());
    EXPECT_EQ(look_up(after), newer);
    EXPECT_EQ(thumbnail_cache_counts(cache).rows, 1);
}

// What is not a usable cache file is a miss at first and a fresh file once
// something is stored.
TEST_F(CacheTest, DamagedFilesGiveWayToAFreshOne) {
    // A real cache file of a few rows, the model of the damaged ones.
    reopen();
    for (int i = 0; i < 40; ++i) store(key_of(path_of(numbered("p", i))), unsigned(i));
    thumbnail_cache_close(cache);
    cache = nullptr;
    const Bytes good = read_file_bytes(folder.file("thumbs.db"));
    ASSERT_GT(good.size(), 100000u);

    Bytes flipped = good;
    for (std::size_t i = 4096; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 3)},
        {"header only", Bytes(good.begin(), good.begin() + 100)},
        {"pages damaged", flipped},
    };
    const Path a = path_of("p1.jpg");
    for (const Case& c : cases) {
        ASSERT_TRUE(write_file_bytes(folder.file("thumbs.db"), c.bytes));
        reopen();
        // Whatever the file gives for it is no picture but a stored one.
        const std::vector<unsigned char> old = look_up(key_of(a));
        if (!old.empty()) {
            OwnedThumbnail original;
            original.result = noise_thumbnail(400, 300, 128, 1);
            EXPECT_EQ(old, pixels_of(original.result.bitmap)) << c.what;
        }
        for (int i = 0; i < 40; ++i) look_up(key_of(path_of(numbered("p", i))));
        const std::vector<unsigned char> stored = store(key_of(path_of("new.jpg")), 99);
        thumbnail_cache_flush(cache);
        reopen();
        EXPECT_EQ(look_up(key_of(path_of("new.jpg"))), stored) << c.what;
        thumbnail_cache_close(cache);
        cache = nullptr;
    }
}

TEST_F(CacheTest, AFileOfAnotherKindAtItsNameIsReplaced) {
    // A database, but not this cache's.
    reopen();
    store(key_of(path_of("a.jpg")));
    thumbnail_cache_close(cache);
    cache = nullptr;
    Bytes bytes = read_file_bytes(folder.file("thumbs.db"));
    ASSERT_GT(bytes.size(), 72u);
    bytes[68] ^= 0xFF;  // the application id in the header
    ASSERT_TRUE(write_file_bytes(folder.file("thumbs.db"), bytes));
    reopen();
    EXPECT_TRUE(look_up(key_of(path_of("a.jpg"))).empty());
    EXPECT_EQ(thumbnail_cache_counts(cache).rows, 0);
}

TEST_F(CacheTest, WithoutAWritablePlaceTheSecondIsUsedOrNone) {
    const Path nowhere = in(path_of("missing"), "x.db");
    cache = thumbnail_cache_open({nowhere, database}, 1 << 20);
    EXPECT_EQ(thumbnail_cache_file(cache), database);
    thumbnail_cache_close(cache);
    cache = thumbnail_cache_open({nowhere}, 1 << 20);
    EXPECT_TRUE(thumbnail_cache_file(cache).empty());
    store(key_of(path_of("a.jpg")));
    thumbnail_cache_flush(cache);
    EXPECT_TRUE(look_up(key_of(path_of("a.jpg"))).empty());
}

TEST_F(CacheTest, TheLeastRecentlyUsedGoAtTheLimit) {
    reopen();
    store(key_of(path_of("probe.jpg")));
    thumbnail_cache_flush(cache);
    const long long row = thumbnail_cache_counts(cache).bytes;
    ASSERT_GT(row, 128 * 96 * 4);  // noise does not pack
    // Room for four rows and a bit.
    const long long limit = row * 4 + row / 2;
    database = picture_path(folder.file("limited.db"));
    reopen(std::uint64_t(limit));
    const char* names[] = {"a", "b", "c", "d"};
    for (const char* name : names) store(key_of(path_of(name)), unsigned(name[0]));
    thumbnail_cache_flush(cache);
    EXPECT_FALSE(look_up(key_of(path_of("a"))).empty());  // used again: now the newest
    thumbnail_cache_flush(cache);
    store(key_of(path_of("e")), 'e');
    thumbnail_cache_flush(cache);
    const ThumbnailCacheCounts counts = thumbnail_cache_counts(cache);
    EXPECT_LE(counts.bytes, limit);
    EXPECT_FALSE(look_up(key_of(path_of("a"))).empty());
    EXPECT_FALSE(look_up(key_of(path_of("e"))).empty());
    EXPECT_TRUE(look_up(key_of(path_of("b"))).empty()) << "the oldest stays";
}

TEST_F(CacheTest, FilesThatWentTakeTheirRowsWithThem) {
    reopen();
    const Path dir = path_of("dir");
    const Path a = in(dir, "a.jpg"), b = in(dir, "b.jpg"), sub_c = in(in(dir, "sub"), "c.jpg"),
               subx_d = in(in(dir, "subx"), "d.jpg");
    for (const Path& path : {a, b, sub_c, subx_d}) store(key_of(path));
    thumbnail_cache_forget(cache, in(dir, "sub").c_str());
    thumbnail_cache_flush(cache);
    EXPECT_TRUE(look_up(key_of(sub_c)).empty());
    EXPECT_FALSE(look_up(key_of(subx_d)).empty()) << "a folder's name is no prefix of another's";
    // Listed without b: only the files right in the folder are checked.
    thumbnail_cache_keep_only(cache, dir.c_str(), {a});
    thumbnail_cache_flush(cache);
    EXPECT_FALSE(look_up(key_of(a)).empty());
    EXPECT_TRUE(look_up(key_of(b)).empty());
    EXPECT_FALSE(look_up(key_of(subx_d)).empty());
    thumbnail_cache_forget(cache, a.c_str());
    thumbnail_cache_flush(cache);
    EXPECT_TRUE(look_up(key_of(a)).empty());
}

// Another Korvane in the middle of writing its thumbnails: its write lock
// on the file, held until the object goes.
struct WriterOfAnotherProcess {
    sqlite3* db = nullptr;
    explicit WriterOfAnotherProcess(const Path& file, const char* writing = "UPDATE thumbnails SET used = used + 1") {
#ifdef _WIN32
        std::string name(std::size_t(WideCharToMultiByte(CP_UTF8, 0, file.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                         '\0');
        WideCharToMultiByte(CP_UTF8, 0, file.c_str(), -1, name.data(), int(name.size()), nullptr, nullptr);
#else
        const std::string& name = file;
#endif
        EXPECT_EQ(sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, (std::string("BEGIN IMMEDIATE; ") + writing).c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void commit() {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~WriterOfAnotherProcess() {
        commit();
        sqlite3_close(db);
    }
};

// Busy is never unusable: a cache opened while another holds the file's
// write lock (longer than any wait for it) opens that file, reads it at
// once, and writes once the lock is free; no second file is made.
TEST_F(CacheTest, ACacheOpenedWhileAnotherWritesUsesTheSameFile) {
    reopen();
    const Path a = path_of("a.jpg");
    const std::vector<unsigned char> stored = store(key_of(a));
    thumbnail_cache_flush(cache);
    const Path elsewhere = path_of("elsewhere.db");
    ThumbnailCache* second = nullptr;
    {
        WriterOfAnotherProcess writing(database);
        second = thumbnail_cache_open({database, elsewhere}, std::uint64_t(256) << 20);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(thumbnail_cache_file(second), database);
        OwnedThumbnail found;
        EXPECT_EQ(thumbnail_cache_look_up(second, key_of(a), &found.result), 1);
    }
    const Path b = path_of("b.jpg");
    OwnedThumbnail made;
    made.result = noise_thumbnail(400, 300, 128, 7);
    thumbnail_cache_store(second, key_of(b), made.result);
    thumbnail_cache_flush(second);
    thumbnail_cache_close(second);
    EXPECT_EQ(look_up(key_of(b)), pixels_of(made.result.bitmap));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(elsewhere)));
}

// A file another process is making, its lock held longer than a write
// waits for it: the cache tries again rather than take the next place.
TEST_F(CacheTest, AFileAnotherIsMakingIsWaitedFor) {
    const Path elsewhere = path_of("elsewhere.db");
    ThumbnailCache* second = nullptr;
    {
        WriterOfAnotherProcess making(database, "CREATE TABLE making(x)");
        second = thumbnail_cache_open({database, elsewhere}, std::uint64_t(256) << 20);
        ASSERT_NE(second, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    }
    OwnedThumbnail made;
    made.result = noise_thumbnail(400, 300, 128, 3);
    thumbnail_cache_store(second, key_of(path_of("a.jpg")), made.result);
    thumbnail_cache_flush(second);
    EXPECT_EQ(thumbnail_cache_file(second), database);
    thumbnail_cache_close(second);
    reopen();
    EXPECT_EQ(look_up(key_of(path_of("a.jpg"))), pixels_of(made.result.bitmap));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(elsewhere)));
}

// Two processes share the file as two caches on it do; decoders look up
// and store from several threads at once.
TEST_F(CacheTest, TwoUsersAndManyThreadsShareTheFile) {
    reopen();
    ThumbnailCache* other = thumbnail_cache_open({database}, std::uint64_t(256) << 20);
    ASSERT_NE(other, nullptr);
    thumbnail_cache_flush(other);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            ThumbnailCache* mine = t % 2 ? other : cache;
            for (int i = 0; i < 25; ++i) {
                const Path path = path_of(numbered("t", t * 100 + i, ""));
                OwnedThumbnail made;
                made.result = noise_thumbnail(300, 300, 64, unsigned(t * 100 + i));
                thumbnail_cache_store(mine, key_of(path, 64), made.result);
                OwnedThumbnail found;
                thumbnail_cache_look_up(mine, key_of(path_of(numbered("t", i, "")), 64), &found.result);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    thumbnail_cache_flush(cache);
    thumbnail_cache_flush(other);
    // Each sees what the other wrote.
    EXPECT_EQ(thumbnail_cache_counts(cache).rows, 100);
    OwnedThumbnail made;
    made.result = noise_thumbnail(300, 300, 64, 101);
    OwnedThumbnail found;
    ASSERT_TRUE(thumbnail_cache_look_up(cache, key_of(path_of(numbered("t", 101, "")), 64), &found.result));
    EXPECT_EQ(pixels_of(found.result.bitmap), pixels_of(made.result.bitmap));
    EXPECT_EQ(thumbnail_cache_counts(other).rows, 100);
    thumbnail_cache_close(other);
}

// What a row says is checked before a bitmap is made of it.
TEST(ThumbnailRow, OnlyARowOfTheBoxWithExactPixelsUnpacks) {
    OwnedThumbnail made;
    made.result = noise_thumbnail(400, 300, 128, 7);
    int width = 0, height = 0;
    const void* pixels = thumbnail_pixels_of(made.result.bitmap, &width, &height);
    ASSERT_EQ(width, 128);
    ASSERT_EQ(height, 96);
    const std::vector<unsigned char> packed = thumbnail_pixels_pack(pixels, width, height);
    std::vector<unsigned char> longer = packed;
    longer.push_back(0);
    const std::vector<unsigned char> short_rows = thumbnail_pixels_pack(pixels, width, height - 1);
    const std::vector<unsigned char> cut(packed.begin(), packed.end() - 4);
    struct Case {
        const char* what;
        ThumbnailRow row;
        int box;
        int unpacks;
    } cases[] = {
        {"the row", {400, 300, 128, 96, packed.data(), packed.size()}, 128, 1},
        {"another box", {400, 300, 128, 96, packed.data(), packed.size()}, 64, 0},
        {"size of another box", {400, 300, 64, 48, packed.data(), packed.size()}, 128, 0},
        {"a reduced decode's rounding", {400, 300, 128, 95, short_rows.data(), short_rows.size()}, 128, 1},
        {"side three pixels off", {400, 300, 128, 93, packed.data(), packed.size()}, 128, 0},
        {"pixels too few", {400, 300, 128, 96, short_rows.data(), short_rows.size()}, 128, 0},
        {"stream cut", {400, 300, 128, 96, cut.data(), cut.size()}, 128, 0},
        {"bytes after the stream", {400, 300, 128, 96, longer.data(), longer.size()}, 128, 0},
        {"no pixels", {400, 300, 128, 96, nullptr, 0}, 128, 0},
        {"no picture", {0, 300, 128, 96, packed.data(), packed.size()}, 128, 0},
        {"negative", {-400, -300, -128, -96, packed.data(), packed.size()}, 128, 0},
        {"huge", {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, packed.data(), packed.size()}, 0x7FFFFFFF, 0},
    };
    for (const Case& c : cases) {
        OwnedThumbnail out;
        EXPECT_EQ(thumbnail_row_unpack(c.row, c.box, c.box, &out.result), c.unpacks) << c.what;
        EXPECT_EQ(out.result.bitmap != nullptr, c.unpacks == 1) << c.what;
        if (c.unpacks && c.row.height == height) {
            EXPECT_EQ(pixels_of(out.result.bitmap), pixels_of(made.result.bitmap));
        }
    }
}

#ifndef _WIN32
// A process killed while it writes loses at most what it was writing: every
// row seen before stays whole, and the file opens again.
TEST_F(CacheTest, AProcessKilledWhileWritingLosesOnlyThatWrite) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ThumbnailCache* mine = thumbnail_cache_open({database}, std::uint64_t(256) << 20);
        for (int i = 0;; ++i) {
            store_into(mine, i);
            if (i % 8 == 7) thumbnail_cache_flush(mine);
        }
    }
    reopen();
    long long seen = 0;
    for (int i = 0; i < 3000 && seen < 40; ++i) {
        usleep(10000);
        seen = thumbnail_cache_counts(cache).rows;
    }
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_GE(seen, 40);
    reopen();
    EXPECT_GE(thumbnail_cache_counts(cache).rows, seen);
    for (int i = 0; i < seen; ++i) {
        OwnedThumbnail made;
        made.result = noise_thumbnail(400, 300, 128, unsigned(i));
        EXPECT_EQ(look_up(key_of(path_of(numbered("k", i)))), pixels_of(made.result.bitmap)) << i;
    }
}
#endif
