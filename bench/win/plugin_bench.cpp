// The thumbnail worker on a folder of pictures that only a Susie plug-in
// reads (the tests' plug-in), box 128: the whole folder with one decoder and
// with N, after a round that starts what the plug-ins need. Built from this
// source in two trees by scripts/bench-plugins, which runs both by turns:
// the plug-ins in host processes, and the in-process calls of before.
//   plugin_bench.exe PLUGIN_FOLDER PICTURE_FOLDER DECODERS ROUNDS
// Prints one line a round: "round decoders=D ms=WHOLE pictures=P".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "folder/folder_item.h"
#include "folder/ptr_list.h"
#include "folder/thumbnail_worker.h"
#include "pictures/susie_host.h"

#include "bench_clock.h"

namespace {

void no_repaint(HWND, int) {}

struct Folder {
    PtrNode* items = ptrlist_new();
    std::vector<FolderItem*> records;
    std::vector<std::wstring> paths;

    explicit Folder(const std::string& folder) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*.kvp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            std::string path = folder + "\\" + found.cFileName;
            wchar_t wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
            paths.emplace_back(wide);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        records.reserve(paths.size());
        for (std::wstring& path : paths) {
            auto* item = new FolderItem{};
            item->attributes = SFGAO_FILESYSTEM;
            item->path = path.data();
            item->icon_index = -1;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            GetFileAttributesExW(item->path, GetFileExInfoStandard, &data);
            item->size_high = data.nFileSizeHigh;
            item->size_low = data.nFileSizeLow;
            item->write_time = data.ftLastWriteTime;
            ptrlist_append(ptrlist_last(items), item);
            records.push_back(item);
        }
    }
    ~Folder() {
        for (FolderItem* item : records) {
            if (item->thumbnail.bitmap) DeleteObject(item->thumbnail.bitmap);
            delete item;
        }
        ptrlist_free(items);
    }
    int made() const {
        int count = 0;
        for (const FolderItem* item : records) count += item->thumbnail.bitmap != nullptr;
        return count;
    }
};

// One whole folder: the time until the run ends by itself; *made: the
// thumbnails it made.
double whole_folder(const std::string& pictures, PluginList* plugins, int decoders, int* made) {
    Folder folder(pictures);
    ThumbRunSource source{folder.items, 128, 128, plugins, no_repaint, nullptr};
    source.decoders = decoders;
#ifdef PLUGIN_BENCH_PROCESS_WORKER
    // The tree of before has one worker for the process.
    const double start = now_ms();
    if (!thumbs_start_all(nullptr, source)) return -1;
    while (thumbs_running()) Sleep(1);
    const double elapsed = now_ms() - start;
    thumbs_stop();
#else
    ThumbWorker worker;
    const double start = now_ms();
    if (!thumbs_start(worker, nullptr, 0, source)) return -1;
    while (thumbs_running(worker)) Sleep(1);
    const double elapsed = now_ms() - start;
    thumbs_stop(worker);
#endif
    *made = folder.made();
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "plugin_bench.exe PLUGIN_FOLDER PICTURE_FOLDER DECODERS ROUNDS\n");
        return 2;
    }
    const int decoders = std::atoi(argv[3]), rounds = std::atoi(argv[4]);
    PluginList* plugins = plugins_for_settings(1, argv[1]);
    if (plugin_count(plugins) == 0) {
        std::fprintf(stderr, "no plug-in in %s\n", argv[1]);
        return 1;
    }
    for (int d : {1, decoders}) {
        int made = 0;
        whole_folder(argv[2], plugins, d, &made);  // starts the hosts, reads the files once
        for (int round = 0; round < rounds; ++round) {
            const double ms = whole_folder(argv[2], plugins, d, &made);
            std::printf("round decoders=%d ms=%.1f pictures=%d\n", d, ms, made);
            std::fflush(stdout);
        }
    }
    plugins_free(plugins);
    return 0;
}
