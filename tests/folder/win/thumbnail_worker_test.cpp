// The thumbnail worker on real pictures, driven directly: the order it
// visits the items in, what it passes over, when a run is made again, and
// the budget; with one decoder and with more decoders than this machine
// has processors.
#include "folder/thumbnail_worker.h"

#include "cache/thumbnail_row.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <list>
#include <vector>

#include "pictures/jpeg_encoder.h"
#include "pictures/plugins/kvpic_control.h"
#include "pictures/susie_host.h"
#include "support/bmp_file.h"
#include "support/test_support.h"
#include "support/tiff_file.h"

namespace {

// Cells the worker had repainted, in order; it calls from its own thread.
std::mutex repainted_lock;
std::vector<int> repainted;

void record_repaint(HWND, int index) {
    std::lock_guard guard(repainted_lock);
    repainted.push_back(index);
}

std::vector<int> take_repainted() {
    std::lock_guard guard(repainted_lock);
    return std::exchange(repainted, {});
}

// A list of items over files of a temporary folder, as a listing makes it.
class WorkerTest : public ::testing::Test {
protected:
    TempDir folder;
    ThumbWorker worker;
    PtrNode* items = ptrlist_new();
    std::vector<FolderItem*> records;
    std::list<std::wstring> paths;  // the items' paths point here
    int decoders = 1;

    ~WorkerTest() override {
        thumbs_stop(worker);
        for (FolderItem* item : records) {
            if (item->thumbnail.bitmap) DeleteObject(item->thumbnail.bitmap);
            delete item;
        }
        ptrlist_free(items);
        take_repainted();
    }

    FolderItem* add(const std::string& name, const Bytes& bytes, DWORD attributes = SFGAO_FILESYSTEM) {
        EXPECT_TRUE(write_file_bytes(folder.file(name), bytes));
        auto* item = new FolderItem{};
        std::snprintf(item->name, sizeof item->name, "%s", name.c_str());
        std::snprintf(item->file_name, sizeof item->file_name, "%s", name.c_str());
        item->attributes = attributes;
        item->path = paths.emplace_back(wide_text(folder.file(name))).data();
        item->icon_index = -1;
        listed_as_now(item);
        ptrlist_append(ptrlist_last(items), item);
        records.push_back(item);
        return item;
    }
    // The file's size and write time as a listing (or its refresh) reads them.
    static void listed_as_now(FolderItem* item) {
        WIN32_FILE_ATTRIBUTE_DATA found{};
        ASSERT_TRUE(GetFileAttributesExW(item->path, GetFileExInfoStandard, &found));
        item->size_high = found.nFileSizeHigh;
        item->size_low = found.nFileSizeLow;
        item->write_time = found.ftLastWriteTime;
    }
    void add_pictures(int count) {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "p%d.bmp", i);
            add(name, solid_bmp(40 + i, 20, 10, 20, 30));
        }
    }

    ThumbRunSource source(int box = 32) {
        ThumbRunSource made{items, box, box, nullptr, record_repaint, nullptr};
        made.decoders = decoders;
        return made;
    }

    // The test plug-in in a folder of its own, listed as the settings list it.
    PluginList* listed_plugin() {
        const std::string plugins = folder.file("plugins");
        EXPECT_TRUE(CreateDirectoryA(plugins.c_str(), nullptr));
        EXPECT_TRUE(CopyFileA(KVPIC_PLUGIN, (plugins + "\\kvpic.spi").c_str(), FALSE)) << KVPIC_PLUGIN;
        return plugins_for_settings(1, plugins.c_str());
    }

    // Waits for the run to end by itself.
    void wait_for_run() {
        for (int i = 0; i < 1000 && thumbs_running(worker); ++i) Sleep(10);
        ASSERT_FALSE(thumbs_running(worker));
    }
};

// The same tests with one decoder and with four, more than this machine's
// processors, so that they take turns at every step.
class WorkerWidthTest : public WorkerTest, public ::testing::WithParamInterface<int> {
protected:
    WorkerWidthTest() { decoders = GetParam(); }
};

std::string numbered(const char* prefix, int n, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d%s", prefix, n, extension);
    return name;
}

std::vector<int> sorted(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

// A run retargeted while it works goes on from the new position and round
// the whole list again, passing over what it made before.
TEST_F(WorkerTest, ARetargetedRunGoesOnFromThereRoundTheWholeList) {
    PluginList* list = listed_plugin();
    ASSERT_EQ(plugin_count(list), 1);
    add("a.kvp", kvpic_file(kvpic_normal, 4, 3));
    for (int i = 2; i <= 8; ++i) add(numbered("p", i, ".bmp"), solid_bmp(40 + i, 20, 10, 20, 30));
    KvpicCallEvents call;
    ASSERT_TRUE(call.made());
    ThumbRunSource with_plugins = source();
    with_plugins.plugins = list;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 1, with_plugins));
    ASSERT_EQ(WaitForSingleObject(call.inside.handle, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(thumbs_retarget(worker, nullptr, 5, with_plugins), 1);
    SetEvent(call.go.handle);
    wait_for_run();
    thumbs_stop(worker);
    plugins_free(list);
    EXPECT_EQ(take_repainted(), (std::vector<int>{1, 5, 6, 7, 8, 2, 3, 4}));
    for (FolderItem* item : records) EXPECT_NE(item->thumbnail.bitmap, nullptr) << item->name;
}

TEST_P(WorkerWidthTest, StartAtFiveOfEightDecodesFiveToEightThenOneToFour) {
    add_pictures(8);
    ASSERT_TRUE(thumbs_start(worker, nullptr, 5, source()));
    wait_for_run();
    const std::vector<int> cells = take_repainted();
    // Several decoders take the items in this order but finish as they may.
    if (decoders == 1) {
        EXPECT_EQ(cells, (std::vector<int>{5, 6, 7, 8, 1, 2, 3, 4}));
    } else {
        EXPECT_EQ(sorted(cells), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    }
    for (FolderItem* item : records) {
        ASSERT_NE(item->thumbnail.bitmap, nullptr) << item->name;
        BITMAP bitmap{};
        GetObjectA(item->thumbnail.bitmap, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, 32) << item->name;  // wider than high: the width is the box
        EXPECT_EQ(item->thumbnail.height, 20);
    }
}

TEST_P(WorkerWidthTest, OnlyFilesThatArePicturesReachTheLoader) {
    FolderItem* picture = add("a.bmp", solid_bmp(10, 10, 1, 2, 3));
    FolderItem* folder_item = add("sub", {}, SFGAO_FOLDER | SFGAO_FILESYSTEM);
    FolderItem* empty = add("empty.bmp", {});
    FolderItem* shortcut = add("a.lnk", solid_bmp(10, 10, 1, 2, 3), SFGAO_LINK | SFGAO_FILESYSTEM);
    FolderItem* text = add("notes.txt", {'h', 'i'});
    FolderItem* virtual_item = add("b.bmp", solid_bmp(10, 10, 1, 2, 3));
    virtual_item->path = nullptr;  // no file of its own
    // The names are for showing; the item's path is what is opened.
    FolderItem* hidden_extension = add("c.bmp", solid_bmp(12, 10, 1, 2, 3));
    std::strcpy(hidden_extension->name, "c");
    std::strcpy(hidden_extension->file_name, "?");
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source()));
    wait_for_run();
    EXPECT_NE(picture->thumbnail.bitmap, nullptr);
    EXPECT_NE(hidden_extension->thumbnail.bitmap, nullptr);
    for (FolderItem* item : {folder_item, empty, shortcut, text, virtual_item}) {
        EXPECT_EQ(item->thumbnail.bitmap, nullptr) << item->name;
        EXPECT_EQ(item->thumbnail.width, 0) << item->name;
    }
    // The pictures' cells, and the text's: no reader knows it, so it shows its icon.
    EXPECT_EQ(sorted(take_repainted()), (std::vector<int>{1, 5, 7}));
}

TEST_P(WorkerWidthTest, FinishedRunIsMadeAgainOnlyForANewBox) {
    add_pictures(4);
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source()));
    wait_for_run();
    EXPECT_EQ(take_repainted().size(), 4u);
    // Scrolling after the run: nothing.
    EXPECT_EQ(thumbs_retarget(worker, nullptr, 3, source()), 0);
    EXPECT_FALSE(thumbs_running(worker));
    // Reopening with the same box: every thumbnail is already made for it.
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source()));
    wait_for_run();
    EXPECT_TRUE(take_repainted().empty());
    // A new box: everything again, the old bitmaps replaced.
    HBITMAP old = records[0]->thumbnail.bitmap;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source(16)));
    wait_for_run();
    EXPECT_EQ(take_repainted().size(), 4u);
    EXPECT_NE(records[0]->thumbnail.bitmap, old);
    BITMAP bitmap{};
    EXPECT_EQ(GetObjectA(old, sizeof bitmap, &bitmap), 0);  // deleted
    EXPECT_NE(GetObjectA(records[0]->thumbnail.bitmap, sizeof bitmap, &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, 16);
}

TEST_F(WorkerTest, ItemsWithoutAFileOfTheirOwnGetNothing) {
    add_pictures(2);
    records[0]->path = nullptr;  // a virtual item
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source()));
    wait_for_run();
    EXPECT_EQ(records[0]->thumbnail.bitmap, nullptr);
    EXPECT_NE(records[1]->thumbnail.bitmap, nullptr);
}

TEST_P(WorkerWidthTest, StopWaitsForTheRunAndKeepsEveryBitmapAccountedFor) {
    add("big.bmp", solid_bmp(3000, 2000, 5, 6, 7));
    add_pictures(3);
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source()));
    thumbs_stop(worker);
    EXPECT_FALSE(thumbs_running(worker));
    // Whatever was made before the stop is stored and repainted; nothing else.
    const std::vector<int> cells = take_repainted();
    for (int position = 1; position <= 4; ++position) {
        bool painted = std::find(cells.begin(), cells.end(), position) != cells.end();
        EXPECT_EQ(records[position - 1]->thumbnail.bitmap != nullptr, painted) << position;
    }
}

TEST_P(WorkerWidthTest, BudgetKeepsTheThumbnailsNearestTheView) {
    add_pictures(8);
    worker.budget = {3, std::size_t(1) << 30};
    ASSERT_TRUE(thumbs_start(worker, nullptr, 5, source()));
    wait_for_run();
    std::vector<int> kept, dropped;
    for (int position = 1; position <= 8; ++position) {
        const FolderItem* item = records[position - 1];
        (item->thumbnail.bitmap ? kept : dropped).push_back(std::abs(position - 5));
        EXPECT_EQ(item->thumbnail.width, 40 + position) << "dimensions stay known";
    }
    ASSERT_EQ(kept.size(), 3u);
    // One decoder keeps 4, 5, 6; several may meet 3 before 7 (as near as 7).
    if (decoders == 1) {
        EXPECT_EQ(kept, (std::vector<int>{1, 0, 1}));
    }
    EXPECT_LE(*std::max_element(kept.begin(), kept.end()), *std::min_element(dropped.begin(), dropped.end()));
    EXPECT_NE(records[4]->thumbnail.bitmap, nullptr);
    take_repainted();
    // Thumbnails were given up, so scrolling to them makes them again.
    EXPECT_EQ(thumbs_retarget(worker, nullptr, 1, source()), 1);
    wait_for_run();
    EXPECT_NE(records[0]->thumbnail.bitmap, nullptr);
}

// A run inside a plug-in that does not return: stopping it, freeing the
// plug-in list and starting the next run wait for none of it; the stop ends
// the plug-in's host, so the call never goes on, and the run touches
// neither item nor view. No plug-in is ever loaded into this process.
TEST_P(WorkerWidthTest, StopLeavesARunInsideAPluginBehind) {
    PluginList* list = listed_plugin();
    ASSERT_EQ(plugin_count(list), 1);
    const std::string load_path = plugin_at(list, 0)->load_path;
    FolderItem* stuck = add("a.kvp", kvpic_file(kvpic_normal, 4, 3));
    FolderItem* picture = add("b.bmp", solid_bmp(6, 5, 1, 2, 3));
    FolderItem* waiting = add("c.kvp", kvpic_file(kvpic_normal, 4, 3));
    KvpicCallEvents call;
    ASSERT_TRUE(call.made());
    SetEnvironmentVariableA("KVPIC_OVERLAP", nullptr);
    ThumbRunSource with_plugins = source();
    with_plugins.plugins = list;

    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, with_plugins));
    EXPECT_EQ(WaitForSingleObject(call.inside.handle, 10000), WAIT_OBJECT_0);
    if (decoders > 1) Sleep(100);  // another decoder reaches c.kvp and waits for its turn
    thumbs_stop(worker);
    EXPECT_FALSE(thumbs_running(worker));
    plugins_free(list);  // the settings applied, or the window closed
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source()));
    wait_for_run();
    EXPECT_EQ(WaitForSingleObject(call.left.handle, 0), DWORD(WAIT_TIMEOUT)) << "waited for the plug-in";
    EXPECT_NE(picture->thumbnail.bitmap, nullptr);
    // Without plug-ins the .kvp files are no pictures: their cells show icons.
    EXPECT_EQ(sorted(take_repainted()), (std::vector<int>{1, 2, 3}));

    SetEvent(call.go.handle);
    EXPECT_EQ(WaitForSingleObject(call.left.handle, 500), DWORD(WAIT_TIMEOUT)) << "the plug-in's host went on";
    EXPECT_EQ(GetModuleHandleA(load_path.c_str()), nullptr) << "the plug-in in this process";
    for (FolderItem* item : {stuck, waiting}) {
        EXPECT_EQ(item->thumbnail.bitmap, nullptr) << item->name;
        EXPECT_EQ(item->thumbnail.width, 0) << item->name;
    }
    EXPECT_TRUE(take_repainted().empty());
    EXPECT_EQ(GetEnvironmentVariableA("KVPIC_OVERLAP", nullptr, 0), 0u) << "two calls inside the plug-in at once";
}

// A decoder stopped inside a plug-in gives its file up (its host ended): no
// later reader (the system's decoders) is asked for it and nothing goes
// into the cache, which the GUI thread may have closed by then.
TEST_F(WorkerTest, ADecoderLeftBehindAsksNoOtherReaderAndStoresNothing) {
    PluginList* list = listed_plugin();
    ASSERT_EQ(plugin_count(list), 1);
    FolderItem* held = add("a.tif", tiff_file(6, 4));
    TempDir cache_folder;
    ThumbnailCache* cache = thumbnail_cache_open({wide_text(cache_folder.file("thumbs.db"))}, 1 << 30);
    ASSERT_NE(cache, nullptr);
    KvpicCallEvents call;
    ASSERT_TRUE(call.made());
    SetEnvironmentVariableA("KVPIC_HOLD_SUPPORTED", "1");
    ThumbRunSource with_plugins = source();
    with_plugins.plugins = list;
    with_plugins.cache = cache;

    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, with_plugins));
    EXPECT_EQ(WaitForSingleObject(call.inside.handle, 10000), WAIT_OBJECT_0);
    thumbs_stop(worker);
    SetEvent(call.go.handle);
    EXPECT_EQ(WaitForSingleObject(call.left.handle, 500), DWORD(WAIT_TIMEOUT)) << "the plug-in's host went on";
    SetEnvironmentVariableA("KVPIC_HOLD_SUPPORTED", nullptr);
    Sleep(200);  // the left decoder's way out, were it to go on
    plugins_free(list);
    thumbnail_cache_flush(cache);
    EXPECT_EQ(thumbnail_cache_counts(cache).rows, 0) << "stored after the stop";
    EXPECT_EQ(held->thumbnail.bitmap, nullptr);
    EXPECT_EQ(held->thumbnail.width, 0);
    EXPECT_FALSE(held->not_a_picture) << "given up, not refused";
    thumbnail_cache_close(cache);
}

// A file no reader knows is asked about once: a later run (a refresh, a
// sort, a scroll) passes it over (until a refresh finds the file changed,
// or the settings change the readers).
TEST_F(WorkerTest, AFileNoReaderKnowsIsAskedAboutOnce) {
    // The plug-in's host says what it was asked in a folder it inherits.
    TempDir report;
    SetEnvironmentVariableA("KVPIC_REPORT", report.path().c_str());
    PluginList* list = listed_plugin();
    ASSERT_EQ(plugin_count(list), 1);
    FolderItem* text = add("notes.txt", Bytes(300, 'x'));
    add("p.bmp", solid_bmp(6, 5, 1, 2, 3));
    ThumbRunSource with_plugins = source();
    with_plugins.plugins = list;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(thumbs_start(worker, nullptr, 0, with_plugins));
        wait_for_run();
        thumbs_stop(worker);
    }
    plugins_free(list);
    SetEnvironmentVariableA("KVPIC_REPORT", nullptr);
    const Bytes asked = read_file_bytes(report.file("log.txt"));
    // The 32-bit test plug-in names itself kvpic32.
    const std::string once = sizeof(void*) == 8 ? "kvpic;" : "kvpic32;";
    EXPECT_EQ(std::string(asked.begin(), asked.end()), once) << "the plug-in was asked again";
    EXPECT_TRUE(text->not_a_picture);
}

// Built-in readers decode side by side, a plug-in is called by one decoder
// at a time.
TEST_P(WorkerWidthTest, PluginCallsTakeTurns) {
    PluginList* list = listed_plugin();
    ASSERT_EQ(plugin_count(list), 1);
    for (int i = 0; i < 12; ++i) {
        add(numbered("k", i, ".kvp"), kvpic_file(kvpic_normal, 4 + i, 3));
        add(numbered("p", i, ".bmp"), solid_bmp(6 + i, 5, 1, 2, 3));
    }
    SetEnvironmentVariableA("KVPIC_OVERLAP", nullptr);
    SetEnvironmentVariableA("KVPIC_SLOW", "1");
    ThumbRunSource with_plugins = source();
    with_plugins.plugins = list;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, with_plugins));
    wait_for_run();
    SetEnvironmentVariableA("KVPIC_SLOW", nullptr);
    thumbs_stop(worker);
    plugins_free(list);
    for (FolderItem* item : records) {
        EXPECT_NE(item->thumbnail.bitmap, nullptr) << item->name;
        EXPECT_EQ(item->thumbnail.height, item->name[0] == 'k' ? 3 : 5) << item->name;
    }
    EXPECT_EQ(GetEnvironmentVariableA("KVPIC_OVERLAP", nullptr, 0), 0u) << "two calls inside the plug-in at once";
}

INSTANTIATE_TEST_SUITE_P(Decoders, WorkerWidthTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

namespace {

// A picture whose thumbnail shows any slip of a row or a column.
Bytes gradient_jpeg(int width, int height, bool progressive) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.progressive = progressive;
    picture.pixel = [](int x, int y, std::uint8_t* samples) {
        samples[0] = std::uint8_t(x * 7 + y);
        samples[1] = std::uint8_t(y * 5);
        samples[2] = std::uint8_t((x ^ y) * 3);
    };
    return encode_jpeg(picture);
}

Bytes pixels_of(HBITMAP bitmap) {
    DIBSECTION section{};
    if (!bitmap || GetObjectA(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits) return {};
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    return Bytes(bits, bits + std::size_t(section.dsBm.bmWidthBytes) * std::size_t(section.dsBm.bmHeight));
}

}  // namespace

// Every decoder makes the very thumbnail one decoder makes, and the one the
// loader makes for the tool, whatever the pictures between them were.
TEST_F(WorkerTest, FourDecodersMakeWhatOneMakes) {
    const int sizes[][2] = {{640, 480}, {17, 900}, {1200, 33}, {300, 300}, {129, 128}, {2000, 1500}, {5, 7}, {800, 600}};
    int n = 0;
    for (const auto& size : sizes) {
        add(numbered("j", n, ".jpg"), gradient_jpeg(size[0], size[1], n % 2 == 1));
        add(numbered("b", n, ".bmp"), solid_bmp(size[0] / 3 + 1, size[1] / 3 + 1, 10, 20, 30 + n));
        ++n;
    }
    std::vector<Bytes> one;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source(100)));
    wait_for_run();
    for (FolderItem* item : records) {
        one.push_back(pixels_of(item->thumbnail.bitmap));
        ASSERT_FALSE(one.back().empty()) << item->name;
        ThumbnailResult alone{};
        ASSERT_TRUE(make_thumbnail(item->path, 100, 100, &alone));
        EXPECT_TRUE(pixels_of(alone.bitmap) == one.back()) << item->name;
        DeleteObject(alone.bitmap);
    }
    decoders = 4;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source(64)));  // another box between
    wait_for_run();
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source(100)));
    wait_for_run();
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(pixels_of(records[i]->thumbnail.bitmap) == one[i]) << records[i]->name;
}

TEST(ThumbDecoders, ZeroOrLessIsOnePerProcessorAndThereIsAMost) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const int processors = std::min(int(system.dwNumberOfProcessors), kMostThumbDecoders);
    EXPECT_EQ(thumbs_decoder_count(0), processors);
    EXPECT_EQ(thumbs_decoder_count(-3), processors);
    EXPECT_EQ(thumbs_decoder_count(1), 1);
    EXPECT_EQ(thumbs_decoder_count(4), 4);
    EXPECT_EQ(thumbs_decoder_count(100000), kMostThumbDecoders);
}

namespace {

// A 24-bit BMP whose every pixel differs from its neighbours, so that a
// thumbnail shows any wrong pixel.
Bytes pattern_bmp(int width, int height, int seed) {
    Bytes bytes = solid_bmp(width, height, 0, 0, 0);
    unsigned state = unsigned(seed) * 2654435761u;
    for (std::size_t i = 54; i < bytes.size(); ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = std::uint8_t(state >> 16);
    }
    return bytes;
}

std::vector<unsigned char> thumbnail_pixels(HBITMAP bitmap) {
    int width = 0, height = 0;
    const auto* pixels = static_cast<const unsigned char*>(thumbnail_pixels_of(bitmap, &width, &height));
    if (!pixels) return {};
    return std::vector<unsigned char>(pixels, pixels + std::size_t(width) * height * 4);
}

// Rewrites a file's bytes but keeps its size and last-write time, as if
// it were unchanged: only the cache can still give its thumbnail.
void spoil_keeping_time(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<char> junk(before.nFileSizeLow, 'x');
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, junk.data(), DWORD(junk.size()), &written, nullptr));
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(file);
}

}  // namespace

// A folder opened again: every thumbnail comes from the cache, no picture
// is decoded, and each is the first decode's pixel for pixel; a file
// written since is decoded again.
TEST_F(WorkerTest, ASecondOpenDecodesNothingAndShowsTheSamePixels) {
    for (int i = 1; i <= 6; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%d.bmp", i);
        add(name, pattern_bmp(50 + 7 * i, 40 + 3 * i, i));
    }
    TempDir cache_folder;
    ThumbnailCache* cache = thumbnail_cache_open({wide_text(cache_folder.file("thumbs.db"))}, 1 << 30);
    ASSERT_NE(cache, nullptr);
    ThumbRunSource cached = source();
    cached.cache = cache;

    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, cached));
    wait_for_run();
    thumbnail_cache_flush(cache);
    EXPECT_EQ(thumbnail_cache_counts(cache).misses, 6);
    std::vector<std::vector<unsigned char>> first;
    for (FolderItem* item : records) {
        first.push_back(thumbnail_pixels(item->thumbnail.bitmap));
        ASSERT_FALSE(first.back().empty()) << item->name;
        // As a new visit finds it: no thumbnail yet.
        DeleteObject(item->thumbnail.bitmap);
        item->thumbnail.bitmap = nullptr;
        item->thumbnail_box_width = item->thumbnail_box_height = 0;
        item->thumbnail.width = item->thumbnail.height = 0;
        spoil_keeping_time(item->path);
    }

    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, cached));
    wait_for_run();
    ThumbnailCacheCounts counts = thumbnail_cache_counts(cache);
    EXPECT_EQ(counts.hits, 6);
    EXPECT_EQ(counts.misses, 6) << "decoded the second time";
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(thumbnail_pixels(records[i]->thumbnail.bitmap), first[i]) << records[i]->name;
        EXPECT_EQ(records[i]->thumbnail.width, LONG(50 + 7 * (i + 1)));
    }

    // Written anew (a new write time), as the refresh lists it: decoded, and
    // the new picture shown.
    FolderItem* rewritten = records[2];
    Sleep(20);
    ASSERT_TRUE(write_file_bytes(folder.file("p3.bmp"), pattern_bmp(90, 30, 77)));
    listed_as_now(rewritten);
    rewritten->thumbnail_box_width = 0;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, cached));
    wait_for_run();
    EXPECT_EQ(thumbnail_cache_counts(cache).misses, 7);
    EXPECT_EQ(rewritten->thumbnail.width, 90);
    ThumbnailResult fresh{};
    ASSERT_TRUE(make_thumbnail(rewritten->path, 32, 32, &fresh));
    EXPECT_EQ(thumbnail_pixels(rewritten->thumbnail.bitmap), thumbnail_pixels(fresh.bitmap));
    DeleteObject(fresh.bitmap);
    thumbnail_cache_close(cache);
}
