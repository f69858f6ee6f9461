// Thumbnails and the folder watcher in the real main window: the worker
// fills the shown items in the background, the watcher brings changes on
// disk into the grid by itself.
#include "gui_fixture.h"

#include <functional>
#include <vector>

#include "folder/folder_watcher.h"
#include "folder/thumbnail_worker.h"
#include "support/bmp_file.h"
#include "view/command_ids.h"
#include "view/view_input.h"
#include "view/current_item.h"
#include "view/view_navigation.h"

namespace {

// When the view received each UM_FOLDERCHANGED (GetTickCount).
std::vector<DWORD> folder_changes;
LRESULT CALLBACK note_folder_changes(int code, WPARAM wparam, LPARAM lparam) {
    auto* message = reinterpret_cast<CWPSTRUCT*>(lparam);
    if (code == HC_ACTION && message->message == UM_FOLDERCHANGED) folder_changes.push_back(GetTickCount());
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

class ThumbnailsTest : public GuiTest {
protected:
    // threads: the INI's decoders; 0 leaves the key out (one per processor).
    void start_watching(int check_folder = 1, int threads = 0) {
        const std::string decoders = threads ? "[thumbnail]\r\nThreads=" + std::to_string(threads) + "\r\n" : "";
        start_with_ini(decoders + "[size]\r\nIconSizeX=64\r\nIconSizeY=64\r\n[window]\r\nFolderSpecial=-1\r\nFolder=" +
                       folder.path() + "\r\nCheckFolder=" + (check_folder ? "1" : "0") +
                       "\r\nWindowPosX=0\r\nWindowPosY=0\r\nWindowWidth=640\r\nWindowHeight=520\r\n");
    }

    // Pumps the thread's messages until done() holds; false after 10 s.
    bool pump_until(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            pump(main);
            if (done()) return true;
            Sleep(10);
        }
        return false;
    }
    void pump_for(int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i) {
            pump(main);
            Sleep(10);
        }
    }
    FolderItem* find(const std::string& name) {
        for (FolderItem* item : items())
            if (name == item->file_name) return item;
        return nullptr;
    }
    void write(const std::string& name, const Bytes& bytes) { ASSERT_TRUE(write_file_bytes(folder.file(name), bytes)); }
};

}  // namespace

TEST_F(ThumbnailsTest, PicturesGetThumbnailsFittedToTheBoxAndOthersKeepTheirIcons) {
    write("a.bmp", solid_bmp(100, 50, 200, 100, 50));
    write("b.bmp", solid_bmp(30, 300, 1, 2, 3));
    write("c.bmp", solid_bmp(20, 20, 1, 2, 3));
    write("empty.bmp", {});
    write("notes.txt", {'x'});
    make_folder("sub");
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "z%02d.bmp", i);
        write(name, solid_bmp(70 + i, 35, 9, 9, 9));
    }
    start_watching(0, 4);  // more decoders than this machine has processors
    ASSERT_TRUE(pump_until([this] { return !thumbs_running(state->worker); }));
    for (int i = 0; i < 24; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "z%02d.bmp", i);
        ASSERT_NE(find(name), nullptr);
        EXPECT_NE(find(name)->thumbnail.bitmap, nullptr) << name;
        EXPECT_EQ(find(name)->thumbnail.width, 70 + i) << name;
    }
    struct Expected {
        const char* name;
        int width, height;  // of the bitmap; 0: none
    } expected[] = {{"a.bmp", 64, 32}, {"b.bmp", 6, 64}, {"c.bmp", 20, 20}, {"empty.bmp", 0, 0},
                    {"notes.txt", 0, 0}, {"sub", 0, 0}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        FolderItem* item = find(e.name);
        ASSERT_NE(item, nullptr);
        if (!e.width) {
            EXPECT_EQ(item->thumbnail.bitmap, nullptr);
            // Its cell waited for a thumbnail at most a moment, then showed the icon.
            ASSERT_TRUE(pump_until([item] { return item->icon_index != -1; }));
            continue;
        }
        ASSERT_NE(item->thumbnail.bitmap, nullptr);
        BITMAP bitmap{};
        GetObjectA(item->thumbnail.bitmap, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, e.width);
        EXPECT_EQ(bitmap.bmHeight, e.height);
    }
    // The status line of the current item carries the picture's own size.
    SetCurrentItem(view, find("a.bmp"));
    EXPECT_NE(status_text().find("100x50"), std::string::npos) << status_text();
}

TEST_F(ThumbnailsTest, TheCurrentItemsStatusGainsThePictureSizeWhenItIsRead) {
    write("a.bmp", solid_bmp(100, 50, 200, 100, 50));
    start_watching(0);
    ASSERT_TRUE(pump_until([this] { return !thumbs_running(state->worker); }));
    FolderItem* item = find("a.bmp");
    ASSERT_NE(item, nullptr);
    // As before its picture was read: no size known, no thumbnail.
    thumbs_stop(state->worker);
    DeleteObject(item->thumbnail.bitmap);
    item->thumbnail.bitmap = nullptr;
    item->thumbnail.width = item->thumbnail.height = 0;
    item->thumbnail_box_width = item->thumbnail_box_height = 0;
    SetCurrentItem(view, item);
    ShowItemStatus(view);
    ASSERT_EQ(status_text().find("100x50"), std::string::npos) << status_text();
    thumbs_start(state->worker, view, 0, ThumbSourceOf(view));
    EXPECT_TRUE(pump_until([&] { return status_text().find("100x50") != std::string::npos; })) << status_text();
}

TEST_F(ThumbnailsTest, FilesCreatedOutsideAppearAtTheEndAndDeletedOnesGo) {
    make_files(3);
    start_watching();
    write("new.bmp", solid_bmp(40, 40, 9, 9, 9));
    ASSERT_TRUE(pump_until([&] { return items().size() == 4; }));
    EXPECT_STREQ(items().back()->file_name, "new.bmp");
    ASSERT_TRUE(pump_until([&] { return find("new.bmp") && find("new.bmp")->thumbnail.bitmap; }));
    // The run goes on past new.bmp to the others; the system's decoders,
    // asked about f001.dat, open it by name without sharing its deletion.
    ASSERT_TRUE(pump_until([this] { return !thumbs_running(state->worker); }));
    ASSERT_TRUE(DeleteFileA(folder.file("f001.dat").c_str())) << GetLastError();
    ASSERT_TRUE(pump_until([&] { return items().size() == 3; }));
    EXPECT_EQ(find("f001.dat"), nullptr);
}

TEST_F(ThumbnailsTest, APictureWrittenInTwoStepsEndsWithItsFullSizeAndThumbnail) {
    start_watching();
    const Bytes picture = solid_bmp(200, 100, 50, 60, 70);
    HANDLE file = CreateFileA(folder.file("copy.bmp").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const DWORD half = DWORD(picture.size() / 2);
    WriteFile(file, picture.data(), half, &written, nullptr);
    FlushFileBuffers(file);
    // The copy is seen while it is half written.
    ASSERT_TRUE(pump_until([&] { return find("copy.bmp") != nullptr; }));
    WriteFile(file, picture.data() + half, DWORD(picture.size()) - half, &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(pump_until([&] {
        FolderItem* item = find("copy.bmp");
        return item && item->size_low == picture.size() && item->thumbnail.bitmap && item->thumbnail.height == 100;
    }));
    BITMAP bitmap{};
    GetObjectA(find("copy.bmp")->thumbnail.bitmap, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 64);
    EXPECT_EQ(bitmap.bmHeight, 32);
}

TEST_F(ThumbnailsTest, ManyFilesAtOnceCostFewRefreshes) {
    start_watching();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, note_folder_changes, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    folder_changes.clear();
    const DWORD began = GetTickCount();
    for (int i = 0; i < 200; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d.dat", i);
        write(name, {1, 2, 3});
    }
    ASSERT_TRUE(pump_until([&] { return items().size() == 200; }));
    pump_for(1200);  // the pass after the last change
    const DWORD elapsed = GetTickCount() - began;
    UnhookWindowsHookEx(hook);
    const int refreshes = int(folder_changes.size());
    EXPECT_GE(refreshes, 1);
    // At most one refresh per pass of refresh and half a second, however
    // long the writing took on this machine: each comes at least the
    // watcher's pause after the one before (less a tick of the clock).
    EXPECT_LE(refreshes, int(elapsed / 500) + 1);
    for (int i = 1; i < refreshes; ++i)
        EXPECT_GE(folder_changes[i] - folder_changes[i - 1], 500u - 16u) << "refresh " << i;
}

TEST_F(ThumbnailsTest, CheckFolderOffWatchesNothing) {
    make_files(2);
    start_watching(0);
    write("late.dat", {1});
    pump_for(1500);
    EXPECT_EQ(items().size(), 2u);
    EXPECT_EQ(watch_threads_alive(), 0);
}

TEST_F(ThumbnailsTest, StoppingWhileTheWatcherSendsNeitherDeadlocksNorLeaksIt) {
    start_watching();
    ASSERT_EQ(watch_threads_alive(), 1);
    write("x.dat", {1});
    // Not pumping: the watcher's send waits in this thread's queue.
    bool sending = false;
    for (int i = 0; i < 1000 && !sending; ++i) {
        sending = HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE;
        if (!sending) Sleep(10);
    }
    ASSERT_TRUE(sending);
    command(IDM_REFRESH);  // stops that watch and starts another
    ASSERT_TRUE(pump_until([] { return watch_threads_alive() == 1; }));
    close_main();
    ASSERT_TRUE(pump_until([] { return watch_threads_alive() == 0; }));
}
