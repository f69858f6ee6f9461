/*
 * Tests opening and refreshing a folder listing through the Windows shell on a temporary folder,
 * with some names in code page 932. The ListingTest fixture makes the files, gives the listing a
 * head node and frees the listing and its pidl afterwards; the helpers walk the nodes after that
 * head and fill each item's pending display name before reading it. The tests open folders by
 * name, pidl, child and special folder, then change files on disk and check that a refresh keeps
 * the records and nodes of unchanged items, updates changed ones in place and appends new ones. A
 * wrapper folder whose enumeration fails checks that a refresh then keeps everything shown.
 */
#include "folder/folder_listing.h"
#include "folder/item_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shell/item_id_list.h"
#include "shell/win/shell_test_support.h"
#include "support/test_support.h"

// Names in code page 932 (the test runner starts Wine with it).
#define HYOU "\x95\x5C"          // 表: its trail byte is a backslash
#define SHASHIN "\x8E\xCA\x90\x5E"  // 写真

namespace {

// Skips the head node, whose data is no item; a listing with null items gives an empty vector.
// Because this fills names, any test that uses these helpers leaves names no longer pending.
std::vector<FolderItem*> items_of(const FolderListing& listing) {
    std::vector<FolderItem*> items;
    for (PtrNode* node = listing.items ? listing.items->next : nullptr; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        item_name_fill(listing.folder, item);
        items.push_back(item);
    }
    return items;
}

std::vector<std::string> names_of(const FolderListing& listing) {
    std::vector<std::string> names;
    for (FolderItem* item : items_of(listing)) names.push_back(item->name);
    return names;
}

FolderItem* find(const FolderListing& listing, const std::string& name) {
    for (FolderItem* item : items_of(listing)) {
        if (name == item->name) return item;
    }
    return nullptr;
}

// Starts empty, so a failed lookup still gives a string.
std::string path_of(LPCITEMIDLIST pidl) {
    char path[MAX_PATH] = "";
    SHGetPathFromIDListA(pidl, path);
    return path;
}

// A temporary folder: two pictures, a file without a dot, two subfolders.
struct ListingTest : testing::Test {
    ComScope com;
    // Extensions are shown, so display names include them and find can look up "a.jpg"; tests that
    // need them hidden put a second setting in scope.
    HideFileExtSetting extensions_shown{0};
    TempDir dir;
    FolderListing listing{};

    void SetUp() override {
        ASSERT_TRUE(make_file(dir.file("a.jpg"), 100));
        ASSERT_TRUE(make_file(dir.file(SHASHIN ".bmp"), 300));
        ASSERT_TRUE(make_file(dir.file("noext"), 5));
        ASSERT_TRUE(CreateDirectoryA(dir.file("sub").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(dir.file(HYOU).c_str(), nullptr));
        ASSERT_TRUE(make_file(dir.file(HYOU "\\inner.txt"), 7));
        // An opened listing keeps its items after a head node, which the helpers skip; the tests
        // supply that head before the first open.
        listing.items = ptrlist_new();
    }
    void TearDown() override {
        listing_free(&listing);
        shell_free(listing.pidl);
    }
    // listing_open_name returns 1 when it opened a folder; the tests below expect 0 where the
    // listing is left as it was.
    void open_dir() { ASSERT_EQ(listing_open_name(nullptr, &listing, wide_text(dir.path()).c_str()), 1); }
};

}  // namespace

TEST_F(ListingTest, FileSystemFolderIsListed) {
    open_dir();
    ASSERT_NE(listing.folder, nullptr);
    EXPECT_EQ(lstrcmpiA(path_of(listing.pidl).c_str(), dir.path().c_str()), 0);
    // Five entries: three files and two folders, with the inner.txt inside HYOU not counted.
    ASSERT_EQ(items_of(listing).size(), 5u);

    struct Expected {
        const char* name;
        DWORD size;
        bool folder;
    } expected[] = {
        {"a.jpg", 100, false}, {SHASHIN ".bmp", 300, false}, {"noext", 5, false}, {"sub", 0, true}, {HYOU, 0, true},
    };
    for (const Expected& e : expected) {
        FolderItem* item = find(listing, e.name);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_STREQ(item->file_name, e.name);
        EXPECT_EQ(item->size_low, e.size) << e.name;
        EXPECT_EQ(item->size_high, 0u);
        EXPECT_EQ((item->attributes & SFGAO_FOLDER) != 0, e.folder) << e.name;
        EXPECT_NE(item->attributes & SFGAO_FILESYSTEM, 0u);
        EXPECT_EQ(item->icon_index, -1);
        EXPECT_EQ(item->thumbnail.width, 0);
        EXPECT_EQ(item->thumbnail.height, 0);
        EXPECT_EQ(item->thumbnail.bitmap, nullptr);
        // The item's own list is one element long.
        ASSERT_NE(item->pidl, nullptr);
        // An item list ends in a two-byte zero length, so one element of cb bytes makes cb + 2 in
        // all.
        EXPECT_EQ(pidl_size(item->pidl), item->pidl->mkid.cb + 2u);
    }
}

TEST_F(ListingTest, HiddenExtensionsKeepTheFileName) {
    HideFileExtSetting hidden(1);
    open_dir();
    // With extensions hidden, the display name drops ".bmp", while file_name keeps the name on
    // disk.
    FolderItem* picture = find(listing, SHASHIN);
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(picture->file_name, SHASHIN ".bmp");
    FolderItem* plain = find(listing, "a");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->file_name, "a.jpg");
    EXPECT_EQ(plain->size_low, 100u);
}

TEST_F(ListingTest, DesktopIsTheEmptyList) {
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    ASSERT_EQ(listing_open_pidl(nullptr, &listing, nullptr, desktop), 1);
    ASSERT_NE(listing.pidl, nullptr);
    // Two bytes is the terminator alone: the empty list that stands for the desktop.
    EXPECT_EQ(pidl_size(listing.pidl), 2u);
    EXPECT_NE(listing.folder, nullptr);
    EXPECT_FALSE(items_of(listing).empty());

    // An empty list passed in is replaced, and ".." stays on the desktop.
    ASSERT_EQ(listing_open_name(nullptr, &listing, L".."), 1);
    EXPECT_EQ(pidl_size(listing.pidl), 2u);
    ASSERT_EQ(listing_open_name(nullptr, &listing, L"."), 1);
    EXPECT_EQ(pidl_size(listing.pidl), 2u);
}

TEST_F(ListingTest, DotReenumerates) {
    open_dir();
    for (FolderItem* item : items_of(listing)) item->thumbnail.width = 7;  // stands for a thumbnail
    LPITEMIDLIST before = listing.pidl;
    ASSERT_EQ(listing_open_name(nullptr, &listing, L"."), 1);
    EXPECT_EQ(listing.pidl, before);  // the listing's own list, kept
    ASSERT_EQ(items_of(listing).size(), 5u);
    // Unlike a refresh, "." builds fresh records: the marker width of 7 is gone from every item,
    // though the pidl pointer is the same.
    for (FolderItem* item : items_of(listing)) EXPECT_EQ(item->thumbnail.width, 0) << item->name;
}

TEST_F(ListingTest, DotDotClimbs) {
    // The last name in this path ends in a byte equal to a backslash; the listing still opens it
    // as one folder and shows only inner.txt.
    ASSERT_EQ(listing_open_name(nullptr, &listing, wide_text(dir.file(HYOU)).c_str()), 1);
    EXPECT_EQ(names_of(listing), std::vector<std::string>{"inner.txt"});
    ASSERT_EQ(listing_open_name(nullptr, &listing, L".."), 1);
    EXPECT_EQ(lstrcmpiA(path_of(listing.pidl).c_str(), dir.path().c_str()), 0);
    EXPECT_EQ(items_of(listing).size(), 5u);
}

TEST_F(ListingTest, ChildOpensRelativeToTheShownFolder) {
    open_dir();
    FolderItem* sub = find(listing, HYOU);
    ASSERT_NE(sub, nullptr);
    LPITEMIDLIST child = pidl_copy(nullptr, sub->pidl);  // no allocator: null
    EXPECT_EQ(child, nullptr);
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    child = pidl_copy(allocator, sub->pidl);
    // The child is relative to the folder shown and is freed right after this call, while
    // listing.pidl is read later, so the listing keeps its own pidl for the new folder.
    ASSERT_EQ(listing_open_child(nullptr, &listing, child), 1);
    allocator->Free(child);
    allocator->Release();
    EXPECT_EQ(lstrcmpiA(path_of(listing.pidl).c_str(), dir.file(HYOU).c_str()), 0);
    EXPECT_EQ(names_of(listing), std::vector<std::string>{"inner.txt"});
}

TEST_F(ListingTest, UnparsableNameOpensTheDesktop) {
    open_dir();
    // A name the shell cannot parse falls back to the desktop and still counts as opened.
    ASSERT_EQ(listing_open_name(nullptr, &listing, wide_text(dir.file("no such folder")).c_str()), 1);
    EXPECT_EQ(pidl_size(listing.pidl), 2u);
    EXPECT_FALSE(items_of(listing).empty());
}

TEST_F(ListingTest, EmptyNameOrMissingSpecialFolderLeavesTheListing) {
    open_dir();
    const LPITEMIDLIST pidl = listing.pidl;
    const PtrNode* items = listing.items;
    // Empty and null names are refused with 0, as is a special folder that cannot be found.
    EXPECT_EQ(listing_open_name(nullptr, &listing, L""), 0);
    EXPECT_EQ(listing_open_name(nullptr, &listing, nullptr), 0);
    EXPECT_EQ(listing_open_special(nullptr, &listing, 0x7F), 0);  // no such CSIDL
    EXPECT_EQ(listing.pidl, pidl);
    // Equal pointers show that neither the pidl nor the item list was swapped out.
    EXPECT_EQ(listing.items, items);
    EXPECT_EQ(items_of(listing).size(), 5u);
}

TEST_F(ListingTest, MyComputerListsDrivesWithoutSizes) {
    ASSERT_EQ(listing_open_special(nullptr, &listing, CSIDL_DRIVES), 1);
    const std::vector<FolderItem*> drives = items_of(listing);
    ASSERT_FALSE(drives.empty());
    for (FolderItem* drive : drives) {
        EXPECT_STRNE(drive->name, "");
        if (drive->attributes & SFGAO_FOLDER) {
            // Drives and other folders under My Computer carry no size; entries that are not
            // folders are not checked.
            EXPECT_EQ(drive->size_low, 0u) << drive->name;
        }
    }
}

TEST_F(ListingTest, FailedBindLeavesAnEmptyListingThatRefreshesToNothing) {
    // A file cannot be bound as a folder.
    IShellFolder* desktop = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
    const std::string file = dir.file("a.jpg");
    LPITEMIDLIST pidl = nullptr;
    {
        IShellFolder* parser = nullptr;
        ASSERT_EQ(SHGetDesktopFolder(&parser), S_OK);
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
        // The file is parsed from the desktop into an absolute pidl, then offered to the listing
        // as if it were a folder.
        ASSERT_EQ(parser->ParseDisplayName(nullptr, nullptr, wide, nullptr, &pidl, nullptr), S_OK);
        parser->Release();
    }
    // A fact of the shell, asked of the shell itself.
    IShellFolder* bound = nullptr;
    // Where the shell binds the file, the failure this test needs cannot happen, so the test
    // releases what it holds and skips.
    if (SUCCEEDED(desktop->BindToObject(pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&bound)))) {
        if (bound) bound->Release();
        desktop->Release();
        shell_free(pidl);
        GTEST_SKIP() << "this shell binds files as folders";
    }
    const int opened = listing_open_pidl(nullptr, &listing, pidl, desktop);
    EXPECT_EQ(listing.folder, nullptr);
    EXPECT_EQ(opened, 0);
    // The listing takes the pidl even when binding fails, so TearDown's shell_free releases it and
    // the test does not.
    EXPECT_EQ(listing.pidl, pidl);
    EXPECT_TRUE(items_of(listing).empty());
    // With no folder bound there is nothing to compare, and the refresh reports no change.
    EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
}

TEST_F(ListingTest, RefreshWithoutChangeKeepsEveryRecord) {
    open_dir();
    std::vector<PtrNode*> nodes;
    // Starts at listing.items so that the head node is compared too.
    for (PtrNode* node = listing.items; node; node = node->next) nodes.push_back(node);
    const std::vector<FolderItem*> before = items_of(listing);
    EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
    EXPECT_EQ(items_of(listing), before);
    std::vector<PtrNode*> after;
    for (PtrNode* node = listing.items; node; node = node->next) after.push_back(node);
    // The node pointers are unchanged: a refresh without changes neither rebuilds nor reorders the
    // chain.
    EXPECT_EQ(after, nodes);
}

// The listing leaves files' shown names to be asked for when shown. A
// refresh lists them unasked again: an item whose name was asked meanwhile
// is still the same file, its thumbnail kept, and so is one never asked.
TEST_F(ListingTest, ShownNamesAreAskedForWhenNeededAndARefreshKeepsThumbnailsEitherWay) {
    open_dir();
    FolderItem* asked = nullptr;
    FolderItem* unasked = nullptr;
    // Walked by hand rather than through items_of, which would fill every pending name.
    for (PtrNode* node = listing.items->next; node; node = node->next) {
        auto* item = static_cast<FolderItem*>(node->data);
        EXPECT_EQ(item->name_pending, 1) << item->file_name;
        EXPECT_STREQ(item->name, "");
        if (std::string(item->file_name) == "a.jpg") asked = item;
        if (std::string(item->file_name) == "noext") unasked = item;
    }
    ASSERT_TRUE(asked && unasked);
    item_name_fill(listing.folder, asked);
    EXPECT_EQ(asked->name_pending, 0);
    // Only the first letter is checked, so the test holds whatever the shell's display name adds
    // after it.
    EXPECT_EQ(std::wstring(asked->wide_name).substr(0, 1), L"a");
    for (FolderItem* item : {asked, unasked}) {
        item->thumbnail.bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
        // A bitmap and a 32-pixel box mark each item as having a thumbnail, which the refresh must
        // not drop.
        item->thumbnail_box_width = item->thumbnail_box_height = 32;
    }
    EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
    for (FolderItem* item : {asked, unasked}) EXPECT_NE(item->thumbnail.bitmap, nullptr) << item->file_name;
    EXPECT_EQ(asked->name_pending, 0) << "a name once asked stays";
}

TEST_F(ListingTest, RenamedFilesComeBackAtTheEndAndGrownOnesKeepTheirPlace) {
    open_dir();
    const std::vector<FolderItem*> before = items_of(listing);
    std::map<std::string, FolderItem*> records;
    for (FolderItem* item : before) records[item->name] = item;

    ASSERT_TRUE(MoveFileA(dir.file("a.jpg").c_str(), dir.file("b.jpg").c_str()));
    ASSERT_TRUE(make_file(dir.file("noext"), 6));
    // Returns 1 because the folder changed: one file is gone by its old name, one is new and one
    // has grown.
    ASSERT_EQ(listing_refresh(nullptr, &listing), 1);

    std::vector<FolderItem*> expected;
    for (FolderItem* item : before)
        if (item != records["a.jpg"]) expected.push_back(item);
    const std::vector<FolderItem*> after = items_of(listing);
    ASSERT_EQ(after.size(), 5u);
    // The four records not renamed keep their relative order; a.jpg's record is dropped rather
    // than renamed.
    EXPECT_EQ(std::vector<FolderItem*>(after.begin(), after.begin() + 4), expected);
    // The renamed file appears as a new record at the end, with the file's 100 bytes.
    EXPECT_STREQ(after.back()->name, "b.jpg");
    EXPECT_EQ(after.back()->size_low, 100u);
    EXPECT_EQ(records["noext"]->size_low, 6u) << "updated where it stands";
    // A second refresh finds nothing new, so a change is reported only once.
    EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
}

// A picture saved in place: the same item, where it stood, its thumbnail
// and size to be made again, whether its size changed or only its time.
TEST_F(ListingTest, AFileWrittenAgainIsUpdatedWhereItStands) {
    open_dir();
    const std::vector<FolderItem*> before = items_of(listing);
    FolderItem* picture = find(listing, "a.jpg");
    ASSERT_NE(picture, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "another size" : "the same size, a later write");
        // Set again each round, since the previous round's refresh cleared them.
        picture->thumbnail.bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
        picture->thumbnail_box_width = picture->thumbnail_box_height = 32;
        picture->thumbnail.width = picture->thumbnail.height = 7;
        const FILETIME old_time = picture->write_time;
        if (round == 0) {
            // FILE_WRITE_ATTRIBUTES is the access SetFileTime needs; the size stays 100 bytes.
            HANDLE file = CreateFileA(dir.file("a.jpg").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            ULARGE_INTEGER later{};
            later.LowPart = old_time.dwLowDateTime;
            later.HighPart = old_time.dwHighDateTime;
            // FILETIME counts 100-nanosecond units: 3600 s × 10,000,000 = 36,000,000,000.
            later.QuadPart += 36000000000ull;  // an hour on
            const FILETIME written{later.LowPart, later.HighPart};
            ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
            CloseHandle(file);
        } else {
            // The second round changes the size too, to 150 bytes, which the final check reads.
            ASSERT_TRUE(make_file(dir.file("a.jpg"), 150));
        }
        ASSERT_EQ(listing_refresh(nullptr, &listing), 1);
        EXPECT_EQ(items_of(listing), before);
        // Either change, of time or of size, counts as a change and clears the thumbnail, its box
        // and its width.
        EXPECT_EQ(picture->thumbnail.bitmap, nullptr);
        EXPECT_EQ(picture->thumbnail_box_width, 0);
        EXPECT_EQ(picture->thumbnail.width, 0);
        EXPECT_NE(CompareFileTime(&picture->write_time, &old_time), 0);
        EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
    }
    EXPECT_EQ(picture->size_low, 150u);
}

TEST_F(ListingTest, AFileReplacedByAFolderOfItsNameJoinsTheFolders) {
    open_dir();
    // Sorting by name puts folders first, the order that the last check expects after the refresh.
    listing_sort_items(&listing, SORT_BY_NAME);
    FolderItem* replaced = find(listing, "noext");
    ASSERT_NE(replaced, nullptr);
    ASSERT_TRUE(DeleteFileA(dir.file("noext").c_str()));
    ASSERT_TRUE(CreateDirectoryA(dir.file("noext").c_str(), nullptr));
    ASSERT_EQ(listing_refresh(nullptr, &listing), 1);
    // The record is the same, though the entry on disk is now a folder: it is matched by name
    // rather than replaced.
    EXPECT_EQ(find(listing, "noext"), replaced) << "the same item";
    EXPECT_TRUE(replaced->attributes & SFGAO_FOLDER);
    // Folders first, then the files: the replaced item among the folders.
    const std::vector<FolderItem*> after = items_of(listing);
    ASSERT_EQ(after.size(), 5u);
    // sub, HYOU and noext are the three folders, so indexes 0 to 2 must be folders and 3 and 4
    // files.
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ((after[i]->attributes & SFGAO_FOLDER) != 0, i < 3) << after[i]->name;
}

TEST_F(ListingTest, RefreshSeesAFileRenamedBehindAHiddenExtension) {
    HideFileExtSetting hidden(1);
    open_dir();
    FolderItem* old = find(listing, "a");
    ASSERT_NE(old, nullptr);
    // Same display name, same size: only the name on disk tells them apart.
    ASSERT_TRUE(MoveFileA(dir.file("a.jpg").c_str(), dir.file("a.png").c_str()));
    // Only file_name differs, a.jpg against a.png, and that is enough for the refresh to see a
    // change.
    ASSERT_EQ(listing_refresh(nullptr, &listing), 1);
    FolderItem* renamed = find(listing, "a");
    ASSERT_NE(renamed, nullptr);
    EXPECT_STREQ(renamed->file_name, "a.png");
    // The old record is dropped, and the file comes back as a new one at the end.
    EXPECT_EQ(items_of(listing).back(), renamed);
}

TEST_F(ListingTest, RefreshRemovesAndAdds) {
    open_dir();
    ASSERT_TRUE(DeleteFileA(dir.file(SHASHIN ".bmp").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(dir.file("sub").c_str()));
    ASSERT_TRUE(make_file(dir.file("new.png"), 1));
    ASSERT_EQ(listing_refresh(nullptr, &listing), 1);
    EXPECT_EQ(find(listing, SHASHIN ".bmp"), nullptr);
    EXPECT_EQ(find(listing, "sub"), nullptr);
    // Five items, minus the .bmp and sub, plus new.png, gives 4.
    ASSERT_EQ(items_of(listing).size(), 4u);
    EXPECT_STREQ(items_of(listing).back()->name, "new.png");
    EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
}

TEST_F(ListingTest, RefreshAmongManyFilesOfOneSize) {
    // Enough equal sizes that the refresh puts the group in name order.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(make_file(dir.file("same" + std::to_string(i) + ".jpg"), 50));
    open_dir();
    std::vector<FolderItem*> kept;
    for (FolderItem* item : items_of(listing)) {
        if (std::string(item->name) != "same7.jpg" && std::string(item->name) != "same30.jpg") kept.push_back(item);
    }
    // 45 items listed (the 40 plus the fixture's 5), minus same7.jpg and same30.jpg, leaves 43.
    ASSERT_EQ(kept.size(), 43u);
    ASSERT_TRUE(DeleteFileA(dir.file("same7.jpg").c_str()));
    ASSERT_TRUE(DeleteFileA(dir.file("same30.jpg").c_str()));
    // Same30.jpg differs from the deleted same30.jpg only in case; it must come back as a new
    // record, not revive the old one.
    for (const char* name : {"same7b.jpg", "Same30.jpg", "zz.jpg"}) ASSERT_TRUE(make_file(dir.file(name), 50));
    ASSERT_EQ(listing_refresh(nullptr, &listing), 1);

    const std::vector<FolderItem*> after = items_of(listing);
    // 43 kept plus 3 new makes 46.
    ASSERT_EQ(after.size(), 46u);
    EXPECT_EQ(std::vector<FolderItem*>(after.begin(), after.begin() + 43), kept);
    std::vector<std::string> added;
    for (size_t i = 43; i < after.size(); ++i) added.push_back(after[i]->name);
    // The order of the new items among themselves is not checked; sorted bytewise, "S" comes
    // before "s", so Same30.jpg leads.
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"Same30.jpg", "same7b.jpg", "zz.jpg"}));
    EXPECT_EQ(listing_refresh(nullptr, &listing), 0);
}

TEST(ListingContains, IdentityTest) {
    FolderItem base{};
    std::strcpy(base.name, "photo.jpg");
    std::strcpy(base.file_name, "photo.jpg");
    std::wcscpy(base.wide_name, L"photo.jpg");
    WCHAR path[] = L"C:\\p\\photo.jpg";
    // A path is set because listing_contains treats an item without one as absent, as the "no
    // file" case shows.
    base.path = path;
    base.attributes = 0x40000177;
    base.size_low = 1000;
    // A separate record with equal fields; containment is judged by content, not by pointer.
    FolderItem same = base;
    PtrNode* list = ptrlist_new();
    ptrlist_append(list, &base);

    struct Case {
        const char* what;
        void (*change)(FolderItem&);
        int contained;
    } cases[] = {
        {"equal copy", [](FolderItem&) {}, 1},
        {"other name", [](FolderItem& i) { std::wcscpy(i.wide_name, L"photo2.jpg"); }, 0},
        {"name differing in case", [](FolderItem& i) { std::wcscpy(i.wide_name, L"Photo.jpg"); }, 0},
        {"no file", [](FolderItem& i) { i.path = nullptr; }, 0},
        {"another file", [](FolderItem& i) { i.path = const_cast<WCHAR*>(L"C:\\q\\photo.jpg"); }, 0},
        // The code page shows both alike: the paths tell them apart.
        {"a name the code page shows alike", [](FolderItem& i) { std::wcscpy(i.wide_name, L"ph\u00f6to.jpg"); }, 0},
        {"only the code page names differ",
         [](FolderItem& i) {
             // The narrow names take no part in the match: with them changed, the probe is still
             // contained.
             std::strcpy(i.name, "?");
             std::strcpy(i.file_name, "?");
         },
         1},
        {"other low size", [](FolderItem& i) { i.size_low = 1001; }, 0},
        {"other high size", [](FolderItem& i) { i.size_high = 1; }, 0},
        {"other attributes", [](FolderItem& i) { i.attributes |= SFGAO_GHOSTED; }, 0},
        {"thumbnail and icon differ", [](FolderItem& i) { i.thumbnail.width = 5, i.icon_index = 3; }, 1},
    };
    for (const Case& c : cases) {
        FolderItem probe = base;
        c.change(probe);
        // Returns 1 when a record in the list matches: the same wide name in the same case, the
        // same path, sizes and attributes; thumbnail and icon are ignored.
        EXPECT_EQ(listing_contains(list, &probe), c.contained) << c.what;
    }
    EXPECT_EQ(listing_contains(list, &same), 1);
    EXPECT_EQ(listing_contains(list, &base), 1);
    // A null probe is never contained.
    EXPECT_EQ(listing_contains(list, nullptr), 0);
    ptrlist_free(list);
}

namespace {

// The shown folder as a folder that cannot be listed now (access taken
// away, a share gone): every call goes to the real folder but EnumObjects,
// which fails at once or, with an enumerator that fails, after the first item.
struct UnlistableFolder final : IShellFolder {
    // Held with its own reference, taken in the constructor and given back when the wrapper's
    // count reaches 0.
    IShellFolder* real;
    HRESULT refusal;  // what EnumObjects says, or S_OK for an enumerator that fails part-way
    LONG references = 1;

    struct FailingEnumerator final : IEnumIDList {
        IEnumIDList* real;
        // Counts calls to Next: the first is passed on, and every later one fails.
        int given = 0;
        LONG references = 1;
        // Takes over the caller's reference to the enumerator without adding one; Release gives it
        // back.
        explicit FailingEnumerator(IEnumIDList* enumerator) : real(enumerator) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            // Every interface is refused, IUnknown included.
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references)); }
        ULONG STDMETHODCALLTYPE Release() override {
            const LONG left = InterlockedDecrement(&references);
            if (left == 0) {
                real->Release();
                delete this;
            }
            return ULONG(left);
        }
        HRESULT STDMETHODCALLTYPE Next(ULONG count, LPITEMIDLIST* out, ULONG* fetched) override {
            // The first call may fetch as many items as asked; each later call fails with the
            // error of a network name gone away.
            if (given++ > 0) return HRESULT_FROM_WIN32(ERROR_NETNAME_DELETED);
            return real->Next(count, out, fetched);
        }
        HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Clone(IEnumIDList**) override { return E_NOTIMPL; }
    };

    // references starts at 1, so the creator owns the wrapper and releases it once.
    UnlistableFolder(IShellFolder* folder, HRESULT hr) : real(folder), refusal(hr) { real->AddRef(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellFolder)) {
            *out = static_cast<IShellFolder*>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces come from the real folder, so callers asking for them get the real
        // object, not the wrapper.
        return real->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references);
        if (left == 0) {
            real->Release();
            delete this;
        }
        return ULONG(left);
    }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND w, IBindCtx* b, LPWSTR n, ULONG* e, LPITEMIDLIST* p,
                                               ULONG* a) override {
        return real->ParseDisplayName(w, b, n, e, p, a);
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** out) override {
        *out = nullptr;
        if (FAILED(refusal)) return refusal;
        IEnumIDList* enumerator = nullptr;
        const HRESULT made = real->EnumObjects(owner, flags, &enumerator);
        if (FAILED(made) || !enumerator) return made;
        *out = new FailingEnumerator(enumerator);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BindToObject(LPCITEMIDLIST p, IBindCtx* b, REFIID i, void** o) override {
        return real->BindToObject(p, b, i, o);
    }
    HRESULT STDMETHODCALLTYPE BindToStorage(LPCITEMIDLIST p, IBindCtx* b, REFIID i, void** o) override {
        return real->BindToStorage(p, b, i, o);
    }
    HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM l, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
        return real->CompareIDs(l, a, b);
    }
    HRESULT STDMETHODCALLTYPE CreateViewObject(HWND w, REFIID i, void** o) override {
        return real->CreateViewObject(w, i, o);
    }
    HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT c, LPCITEMIDLIST* a, SFGAOF* f) override {
        return real->GetAttributesOf(c, a, f);
    }
    HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND w, UINT c, LPCITEMIDLIST* a, REFIID i, UINT* r, void** o) override {
        return real->GetUIObjectOf(w, c, a, i, r, o);
    }
    HRESULT STDMETHODCALLTYPE GetDisplayNameOf(LPCITEMIDLIST p, SHGDNF f, STRRET* n) override {
        return real->GetDisplayNameOf(p, f, n);
    }
    HRESULT STDMETHODCALLTYPE SetNameOf(HWND w, LPCITEMIDLIST p, LPCWSTR n, SHGDNF f, LPITEMIDLIST* o) override {
        return real->SetNameOf(w, p, n, f, o);
    }
};

}  // namespace

// A folder that cannot be listed now is no empty folder: the enumeration
// says so with the system's reason, and a refresh keeps every item, record
// and node (their thumbnails and cache rows with them), whether the folder
// refuses at once or stops answering part-way.
TEST_F(ListingTest, AFolderThatCannotBeListedNowKeepsWhatWasShown) {
    open_dir();
    const std::vector<FolderItem*> before = items_of(listing);
    ASSERT_EQ(before.size(), 5u);
    for (HRESULT refusal : {E_ACCESSDENIED, S_OK}) {
        IShellFolder* real = listing.folder;
        // The wrapper holds its own reference on real, so real stays alive and is put back at the
        // end of the round.
        listing.folder = new UnlistableFolder(real, refusal);
        // A second listing over the same wrapper, with a null pidl and its own empty head, so
        // enumerating it leaves listing untouched.
        FolderListing scratch{listing.folder, nullptr, ptrlist_new()};
        HRESULT reason = S_OK;
        EXPECT_EQ(listing_enumerate(nullptr, &scratch, &reason), 0) << refusal;
        // An immediate refusal passes its own code through; a part-way failure reports the
        // enumerator's error.
        EXPECT_EQ(reason, FAILED(refusal) ? refusal : HRESULT_FROM_WIN32(ERROR_NETNAME_DELETED));
        scratch.folder = nullptr;  // borrowed
        listing_free(&scratch);

        // The same failure during a refresh counts as no change, and every record stays where it
        // was.
        EXPECT_EQ(listing_refresh(nullptr, &listing), 0) << refusal;
        EXPECT_EQ(items_of(listing), before) << refusal;
        // Drops the only reference the test holds, deleting the wrapper and returning its
        // reference on real.
        listing.folder->Release();
        listing.folder = real;
    }
}
