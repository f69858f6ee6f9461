// The most decoders a run has, in 32 bits, together with the thumbnail
// cache, on a folder of 12-megapixel photos: each decoder holds a photo in
// flight and its scratch, and all of them share 2 GB of address space with
// the thumbnails kept. 64-bit builds have room enough: nothing to check.
#include "folder/thumbnail_worker.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "pictures/jpeg_encoder.h"
#include "support/test_support.h"

#ifndef _WIN64

namespace {

void no_repaint(HWND, int) {}

// The private memory committed in the process's address space now, region
// by region (what Wine reports as the process's counters leaves out most).
std::size_t private_bytes() {
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// The most private bytes seen while it lives, looked at every few ms.
struct PrivateBytesPeak {
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> peak{private_bytes()};
    std::thread watcher{[this] {
        while (!stop) {
            const std::size_t now = private_bytes();
            if (now > peak) peak = now;
            Sleep(5);
        }
    }};
    ~PrivateBytesPeak() { end(); }
    std::size_t end() {
        stop = true;
        if (watcher.joinable()) watcher.join();
        return peak;
    }
};

Bytes photo_12mp() {
    JpegPicture picture;
    picture.width = 4000;
    picture.height = 3000;
    picture.pixel = [](int x, int y, std::uint8_t* samples) {
        samples[0] = std::uint8_t(x * 7 + y);
        samples[1] = std::uint8_t(y * 5 + (x >> 3));
        samples[2] = std::uint8_t((x ^ y) * 3);
    };
    return encode_jpeg(picture);
}

struct Box {
    int side;
    bool all_kept;  // every thumbnail fits in the budget (and the cache's queue)
};

class DecodersAddressSpace : public testing::TestWithParam<Box> {};

// From kMostThumbDecoders decoders at once, with the cache writing beside
// them, every photo is decoded, none lost to an allocation that found no
// room: at a usual box, where each decode is reduced, every thumbnail is
// kept and cached; at the largest box each decoder holds a photo at full
// size and its thumbnail, and the budget keeps what it can. The peak of
// private bytes is recorded with the result.
TEST_P(DecodersAddressSpace, TheMostDecodersAndTheCacheFitIn32Bits) {
    const Box box = GetParam();
    ASSERT_EQ(kMostThumbDecoders, 8);
    ASSERT_EQ(thumbs_decoder_count(1000), kMostThumbDecoders);
    TempDir folder;
    const Bytes photo = photo_12mp();
    PtrNode* items = ptrlist_new();
    std::vector<FolderItem> records(3 * kMostThumbDecoders);
    std::list<std::wstring> paths;
    for (std::size_t i = 0; i < records.size(); ++i) {
        FolderItem& item = records[i];
        std::snprintf(item.name, sizeof item.name, "photo%02u.jpg", unsigned(i));
        std::snprintf(item.file_name, sizeof item.file_name, "%s", item.name);
        ASSERT_TRUE(write_file_bytes(folder.file(item.name), photo));
        item.attributes = SFGAO_FILESYSTEM;
        item.path = paths.emplace_back(wide_text(folder.file(item.name))).data();
        item.size_low = DWORD(photo.size());
        item.icon_index = -1;
        ptrlist_append(ptrlist_last(items), &item);
    }
    TempDir cache_folder;
    ThumbnailCache* cache = thumbnail_cache_open({wide_text(cache_folder.file("thumbs.db"))}, 1 << 30);
    ASSERT_NE(cache, nullptr);
    ThumbRunSource source{items, box.side, box.side, nullptr, no_repaint, nullptr};
    source.decoders = kMostThumbDecoders;
    source.cache = cache;

    ThumbWorker worker;
    PrivateBytesPeak peak;
    const std::size_t before = peak.peak;
    ASSERT_TRUE(thumbs_start(worker, nullptr, 0, source));
    for (int i = 0; i < 12000 && thumbs_running(worker); ++i) Sleep(10);
    EXPECT_FALSE(thumbs_running(worker));
    thumbs_stop(worker);
    thumbnail_cache_flush(cache);
    const std::size_t most = peak.end();
    const ThumbnailCacheCounts counts = thumbnail_cache_counts(cache);
    thumbnail_cache_close(cache);

    int kept = 0;
    for (FolderItem& item : records) {
        EXPECT_EQ(item.thumbnail.width, 4000) << item.name;
        if (box.all_kept) {
            EXPECT_NE(item.thumbnail.bitmap, nullptr) << item.name;
        }
        kept += item.thumbnail.bitmap != nullptr;
        if (item.thumbnail.bitmap) DeleteObject(item.thumbnail.bitmap);
    }
    EXPECT_GT(kept, 0);
    const auto photos = static_cast<long long>(records.size());
    EXPECT_EQ(counts.misses, photos);
    if (box.all_kept) {
        EXPECT_EQ(counts.rows, photos);
    }
    RecordProperty("private_bytes_before", std::to_string(before));
    RecordProperty("private_bytes_peak", std::to_string(most));
    std::printf("box %d: private bytes %u MB before the run, at most %u MB during it; %d thumbnails kept\n",
                box.side, unsigned(before >> 20), unsigned(most >> 20), kept);
    ptrlist_free(items);
}

INSTANTIATE_TEST_SUITE_P(Boxes, DecodersAddressSpace, testing::Values(Box{256, true}, Box{4096, false}),
                         [](const testing::TestParamInfo<Box>& info) { return "Box" + std::to_string(info.param.side); });

}  // namespace

#endif
