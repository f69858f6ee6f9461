// Every ID list and item the listing takes from the shell's allocator goes
// back exactly once, and interface references balance. The allocator is
// watched through COM's malloc spy.
#include "folder/folder_listing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>

#include "shell/item_id_list.h"
#include "shell/win/shell_test_support.h"
#include "support/test_support.h"

namespace {

// Records each block the COM allocator hands out while the spy is registered, and counts frees of
// blocks it did not record, as a second free of the same block would be.
struct AllocationSpy : IMallocSpy {
    std::mutex lock;
    std::set<void*> live;  // allocated while watched, not yet freed
    int bad_frees = 0;
    size_t request = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the spy is never deleted, so COM's references to it need no tracking.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Asks for no extra bytes, so the block PostAlloc sees is the pointer the caller gets.
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T bytes) override { return bytes; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        std::lock_guard guard(lock);
        if (block) live.insert(block);
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL watched) override {
        std::lock_guard guard(lock);
        // watched means the block was allocated while the spy was registered, so only those blocks
        // can be judged; one missing from live has already been freed.
        if (block && watched && !live.erase(block)) ++bad_frees;
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T bytes, void** new_block, BOOL watched) override {
        std::lock_guard guard(lock);
        // A reallocation retires the old block here, and PostRealloc records whichever block
        // results, so a moved block is not reported as leaked.
        if (block && watched) live.erase(block);
        *new_block = block;
        return bytes;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override {
        std::lock_guard guard(lock);
        if (block) live.insert(block);
        return block;
    }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T bytes, BOOL) override { return bytes; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

// Release returns the count as it stood before the AddRef, so this reads the count and leaves it
// unchanged.
ULONG references_of(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// Every kind of open, a refresh with a change, then the listing freed.
void open_everything(const TempDir& dir) {
    FolderListing listing{};
    listing.items = ptrlist_new();
    // Each open replaces what the listing held, so the final tally also covers what every kind of
    // open gives back.
    listing_open_name(nullptr, &listing, wide_text(dir.path()).c_str());
    listing_open_name(nullptr, &listing, L".");
    // Adding a file and then deleting it makes the two refreshes see a change, one gaining an item
    // and one losing it.
    make_file(dir.file("new.txt"), 3);
    listing_refresh(nullptr, &listing);
    DeleteFileA(dir.file("new.txt").c_str());
    listing_refresh(nullptr, &listing);
    for (PtrNode* node = listing.items->next; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        if (item->attributes & SFGAO_FOLDER) {
            listing_open_child(nullptr, &listing, item->pidl);
            break;
        }
    }
    listing_open_name(nullptr, &listing, L"..");
    listing_open_special(nullptr, &listing, CSIDL_DRIVES);
    listing_open_name(nullptr, &listing, L"..");  // the desktop
    listing_open_name(nullptr, &listing, L"..");  // and again
    // A path that does not exist takes the failing open.
    listing_open_name(nullptr, &listing, wide_text(dir.file("no such thing")).c_str());
    listing_free(&listing);
    shell_free(listing.pidl);
}

}  // namespace

TEST(ListingOwnership, EveryBlockGoesBackOnce) {
    ComScope com;
    TempDir dir;
    ASSERT_TRUE(make_file(dir.file("a.jpg"), 10));
    ASSERT_TRUE(CreateDirectoryA(dir.file("sub").c_str(), nullptr));
    ASSERT_TRUE(make_file(dir.file("sub\\b.jpg"), 10));
    open_everything(dir);  // the shell's own one-time allocations happen here

    // COM keeps a spy registered while blocks it saw are outstanding, so
    // after a leak it must outlive the test.
    static AllocationSpy* const spy = new AllocationSpy;
    ASSERT_EQ(CoRegisterMallocSpy(spy), S_OK);
    void* probe = shell_alloc_zeroed(8);  // the spy sees the shell's allocator
    // Without this check, an allocator the spy never saw would leave live empty and the test would
    // pass vacuously.
    EXPECT_EQ(spy->live.count(probe), 1u);
    shell_free(probe);
    open_everything(dir);
    {
        // Spy callbacks can come from any thread using the allocator, so the results are read
        // under the same lock.
        std::lock_guard guard(spy->lock);
        EXPECT_EQ(spy->live.size(), 0u);
        EXPECT_EQ(spy->bad_frees, 0);
    }
    CoRevokeMallocSpy();
}

TEST(ListingOwnership, TheDesktopPassedInIsReleased) {
    ComScope com;
    FolderListing listing{};
    listing.items = ptrlist_new();
    // A desktop that binds nothing: the open fails, the reference still goes.
    FakeShellFolder desktop;
    // A four-byte element and the two-byte terminator, copied into a shell-allocated block because
    // the listing takes it over.
    BYTE element[] = {4, 0, 1, 2, 0, 0};
    auto* pidl = static_cast<LPITEMIDLIST>(shell_alloc_zeroed(sizeof element));
    std::memcpy(pidl, element, sizeof element);
    // Ownership passes on the call, not on success: the failed open still keeps the ID list, holds
    // no folder or items, and gives up the desktop reference it was handed.
    EXPECT_EQ(listing_open_pidl(nullptr, &listing, pidl, &desktop), 0);
    EXPECT_EQ(desktop.references, 0);
    EXPECT_EQ(listing.pidl, pidl);
    EXPECT_EQ(listing.folder, nullptr);
    EXPECT_EQ(ptrlist_count(listing.items), 0);

    FakeShellFolder unused;
    // A null ID list opens the desktop itself, and the folder passed in is still released.
    EXPECT_EQ(listing_open_pidl(nullptr, &listing, nullptr, &unused), 1);  // the desktop itself
    EXPECT_EQ(unused.references, 0);
    listing_free(&listing);
    shell_free(listing.pidl);
}

TEST(ListingOwnership, RefreshBorrowsTheFolder) {
    ComScope com;
    TempDir dir;
    ASSERT_TRUE(make_file(dir.file("a.jpg"), 10));
    FolderListing listing{};
    listing.items = ptrlist_new();
    ASSERT_EQ(listing_open_name(nullptr, &listing, wide_text(dir.path()).c_str()), 1);
    // Counted before the refresh, so any reference the refresh took and kept would show up in the
    // second count.
    const ULONG before = references_of(listing.folder);
    ASSERT_TRUE(make_file(dir.file("b.jpg"), 10));
    EXPECT_EQ(listing_refresh(nullptr, &listing), 1);
    EXPECT_EQ(references_of(listing.folder), before);
    listing_free(&listing);
    shell_free(listing.pidl);
}
