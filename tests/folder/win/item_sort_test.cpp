/*
 * Tests the ordering of folder items: choosing a sort key, ranking items into groups by their
 * attributes, comparing two items, and merge-sorting a pointer list that starts with a head node.
 * Each test item gets a one-element ID list holding a number, and a fake shell folder answers
 * CompareIDs from those numbers, so the tests control the folder's tie-break. Items compare by
 * group rank first, then by the chosen key, then by the folder's order. For the name key, the
 * folder's order is the key itself. The descending bit reverses the key and the tie-break but
 * never the group order. An array model of the sort fixes the exact order of equal items, and one
 * test sorts a real directory through the shell.
 */
#include "folder/item_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "shell/item_id_list.h"
#include "shell/win/shell_test_support.h"
#include "support/test_support.h"

namespace {

constexpr DWORD kFile = 0x40000177;  // an ordinary file: all six capabilities
// kFolder differs from kFile only by SFGAO_FOLDER, and the sort tests show that this alone puts it
// ahead of kFile.
constexpr DWORD kFolder = kFile | SFGAO_FOLDER;

// Items built in the test. Each pidl is one element carrying a number, the
// fake folder's order of the item.
struct Items {
    // A deque, so adding an item never moves earlier ones and the pointers add returned stay
    // valid.
    std::deque<FolderItem> items;
    // Each pidl points into one of these vectors, and the deque keeps every vector where it is
    // while more are added.
    std::deque<std::vector<BYTE>> lists;

    FolderItem* add(const char* file_name, DWORD attributes, ULONGLONG size = 0, int order = 0) {
        // Following the ID list format, the first two bytes hold the element size 6, bytes 2 to 5
        // get the order, and the last two zeros end the list.
        std::vector<BYTE>& list = lists.emplace_back(std::vector<BYTE>{6, 0, 0, 0, 0, 0, 0, 0});
        std::memcpy(list.data() + 2, &order, 4);
        FolderItem& item = items.emplace_back();
        std::strcpy(item.name, file_name);
        std::strcpy(item.file_name, file_name);
        item.attributes = attributes;
        // Split across two DWORDs: for example 5ull << 32 gives size_high 5 and size_low 0.
        item.size_high = DWORD(size >> 32);
        item.size_low = DWORD(size);
        item.icon_index = -1;
        item.pidl = reinterpret_cast<LPITEMIDLIST>(list.data());
        return &item;
    }
};

// Reads back the number that add stored after the two size bytes; memcpy avoids an unaligned int
// read at offset 2.
int order_of(PCUIDLIST_RELATIVE list) {
    int order;
    std::memcpy(&order, reinterpret_cast<const BYTE*>(list) + 2, 4);
    return order;
}

// A folder ordering its items by the number in their lists.
struct OrderedFolder : FakeShellFolder {
    OrderedFolder() {
        compare = [](PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) {
            // Only the low word carries the result: order 1 against order 3 gives -2, which is
            // stored as 0xFFFE and reads as negative when taken as a short.
            return MAKE_HRESULT(SEVERITY_SUCCESS, 0, USHORT(short(order_of(a) - order_of(b))));
        };
    }
};

// Gives -1, 0 or 1, so a test can check a comparison's direction whatever its magnitude.
int sign(int value) { return (value > 0) - (value < 0); }

// The head from ptrlist_new holds no item; the items follow it in the given order.
PtrNode* list_of(const std::vector<FolderItem*>& items) {
    PtrNode* head = ptrlist_new();
    PtrNode* tail = head;
    for (FolderItem* item : items) tail = ptrlist_append(tail, item);
    return head;
}

std::vector<FolderItem*> items_in(const PtrNode* head) {
    std::vector<FolderItem*> items;
    for (const PtrNode* node = head->next; node; node = node->next) items.push_back(static_cast<FolderItem*>(node->data));
    return items;
}

// The sort starts at head->next and may relink it, so the head stays put while its successor
// changes; the head is freed only after the result is copied out.
std::vector<FolderItem*> sorted(const std::vector<FolderItem*>& items, int key, IShellFolder* folder) {
    PtrNode* head = list_of(items);
    item_list_merge_sort(SortContext{key, folder}, &head->next);
    std::vector<FolderItem*> result = items_in(head);
    ptrlist_free(head);
    return result;
}

}  // namespace

TEST(ItemSort, KeyChoice) {
    struct Case {
        int current, requested, chosen;
    } cases[] = {
        {2, 0, 2},  {3, 0, 3},  {2, 2, 3},  {3, 2, 2},  {2, 16, 16},
        {16, 16, 17}, {17, 16, 16}, {17, 8, 8}, {9, 2, 2},
    };
    // The cases show three rules. Requesting 0 keeps the current key. Requesting the current key
    // switches it between its ascending and descending forms. Any other key is taken as asked, in
    // ascending form, even from a descending key: 17 with 8 gives 8.
    for (const Case& c : cases) EXPECT_EQ(sort_key_choose(c.current, c.requested), c.chosen) << c.current << " " << c.requested;
    // Size twice gives descending sizes; name then gives ascending names.
    int key = SORT_BY_NAME;
    key = sort_key_choose(key, SORT_BY_SIZE);
    key = sort_key_choose(key, SORT_BY_SIZE);
    EXPECT_EQ(key, SORT_BY_SIZE | SORT_DESCENDING_BIT);
    EXPECT_EQ(sort_key_choose(key, SORT_BY_NAME), SORT_BY_NAME);
}

TEST(ItemSort, GroupRanks) {
    struct Case {
        DWORD attributes;
        int rank;
    } cases[] = {
        {SFGAO_FOLDER | 0x44, -40}, {0x44, -30},         {SFGAO_FOLDER | 0x07, -30}, {SFGAO_FOLDER, -30},
        {0x07, -20},                {0, -20},            {0x70, -20},                {SFGAO_FOLDER | 0x77, -10},
        {0x77, 0},                  {kFile | 0x8000, 0}, {0x177, 0},
    };
    // Lower ranks sort first in either direction; the cases pin every rank from -40 to 0, and show
    // that the extra bits 0x40000000 and 0x8000 leave a file at 0, like 0x177.
    for (const Case& c : cases) EXPECT_EQ(item_group_rank(c.attributes), c.rank) << std::hex << c.attributes;
}

TEST(ItemSort, CapabilitiesAndFoldersComeFirstInBothDirections) {
    Items built;
    OrderedFolder folder;
    FolderItem* file_a = built.add("a.txt", kFile, 0, 1);
    FolderItem* file_b = built.add("b.txt", kFile, 0, 2);
    FolderItem* folder_a = built.add("fa", kFolder, 0, 3);
    FolderItem* folder_b = built.add("fb", kFolder, 0, 4);
    FolderItem* odd_folder = built.add("odd", SFGAO_FOLDER | 0x07, 0, 5);
    FolderItem* special = built.add("", SFGAO_FOLDER | 0x44, 0, 7);
    // A non-folder with 0x44 ranks with the incomplete folders: their order decides.
    FolderItem* special_file = built.add("", 0x44, 0, 6);
    const std::vector<FolderItem*> items{file_b, special_file, folder_b, file_a, odd_folder, folder_a, special};

    // Under SORT_BY_NAME the fake folder's numbers decide within a rank: special (-40) comes
    // first, then odd_folder (5) and special_file (6) at -30, then the folders (3, 4), then the
    // files (1, 2).
    EXPECT_EQ(sorted(items, SORT_BY_NAME, &folder),
              (std::vector<FolderItem*>{special, odd_folder, special_file, folder_a, folder_b, file_a, file_b}));
    // Descending reverses the order inside each rank but leaves the ranks where they are.
    EXPECT_EQ(sorted(items, SORT_BY_NAME | SORT_DESCENDING_BIT, &folder),
              (std::vector<FolderItem*>{special, special_file, odd_folder, folder_b, folder_a, file_b, file_a}));
}

TEST(ItemSort, TypesComeFromTheFileName) {
    Items built;
    OrderedFolder folder;
    FolderItem* bmp_2 = built.add("z.bmp", kFile, 0, 2);
    FolderItem* bmp_1 = built.add("y.bmp", kFile, 0, 1);
    FolderItem* dot = built.add("x.", kFile, 0, 3);
    FolderItem* none = built.add("w", kFile, 0, 4);
    FolderItem* jpg = built.add("a.jpg", kFile, 0, 5);
    // The display names have lost their extensions; the types remain.
    for (FolderItem* item : {bmp_2, bmp_1, jpg}) *std::strrchr(item->name, '.') = 0;
    const std::vector<FolderItem*> items{jpg, bmp_2, none, dot, bmp_1};

    // No extension sorts before a bare trailing dot, which sorts before any extension; the two
    // .bmp items tie on type and fall back on the folder's order, 1 before 2.
    EXPECT_EQ(sorted(items, SORT_BY_TYPE, &folder), (std::vector<FolderItem*>{none, dot, bmp_1, bmp_2, jpg}));
    // Descending reverses the tie-break too, so bmp_2 now comes before bmp_1.
    EXPECT_EQ(sorted(items, SORT_BY_TYPE | SORT_DESCENDING_BIT, &folder),
              (std::vector<FolderItem*>{jpg, bmp_2, bmp_1, dot, none}));

    // Outside the file system there is no file name and so no type.
    FolderItem* virtual_item = built.add("", kFile, 0, 0);
    std::strcpy(virtual_item->name, "Thing.bmp");
    const SortContext by_type{SORT_BY_TYPE, nullptr};
    // With no folder there is no tie-break. An empty file name counts the same as one without an
    // extension, and the display name's .bmp plays no part.
    EXPECT_EQ(item_compare(by_type, virtual_item, none), 0);
    EXPECT_LT(item_compare(by_type, virtual_item, dot), 0);
}

TEST(ItemSort, SizesAreUnsigned64Bit) {
    Items built;
    OrderedFolder folder;
    FolderItem* big = built.add("big", kFile, 3ull << 30, 1);        // 3 GiB: size_low has its top bit set
    FolderItem* medium = built.add("medium", kFile, 100ull << 20, 2);  // 100 MiB
    FolderItem* huge = built.add("huge", kFile, 5ull << 32, 3);      // only size_high
    FolderItem* same = built.add("same", kFile, 100ull << 20, 0);
    const std::vector<FolderItem*> items{big, huge, medium, same};
    // Compared as unsigned 64-bit values, 3 GiB stays above 100 MiB, and 5 << 32 stays above both;
    // same and medium tie on size and go by folder order, 0 before 2.
    EXPECT_EQ(sorted(items, SORT_BY_SIZE, &folder), (std::vector<FolderItem*>{same, medium, big, huge}));
    // Descending reverses the tie-break too, so medium now comes before same.
    EXPECT_EQ(sorted(items, SORT_BY_SIZE | SORT_DESCENDING_BIT, &folder),
              (std::vector<FolderItem*>{huge, big, medium, same}));
}

TEST(ItemSort, FolderOrderIsTheLowWordOfCompareIDs) {
    Items built;
    FakeShellFolder folder;
    FolderItem* a = built.add("a", kFile);
    FolderItem* b = built.add("b", kFile);
    struct Case {
        HRESULT result;
        int sign;
    } cases[] = {
        {MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1), 1},
        {MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0xFFFF), -1},  // -1 in the low word
        {MAKE_HRESULT(SEVERITY_SUCCESS, 7, 0), 0},        // bits above the low word do not count
        {MAKE_HRESULT(SEVERITY_SUCCESS, 0, 0x8000), -1},
        {E_FAIL, 0},
        {E_INVALIDARG, 0},
    };
    // Only the low word, read as a signed 16-bit value, decides; failing HRESULTs count as equal,
    // and descending negates the sign.
    for (const Case& c : cases) {
        // The lambda reads c by reference, and c belongs to the current iteration, so each case
        // installs its own result.
        folder.compare = [&](PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) { return c.result; };
        EXPECT_EQ(sign(item_compare({SORT_BY_NAME, &folder}, a, b)), c.sign) << std::hex << c.result;
        EXPECT_EQ(sign(item_compare({SORT_BY_NAME | SORT_DESCENDING_BIT, &folder}, a, b)), -c.sign)
            << std::hex << c.result;
    }
    // A null item gives -1 whichever side it is on.
    EXPECT_EQ(item_compare({SORT_BY_NAME, &folder}, nullptr, b), -1);
    EXPECT_EQ(item_compare({SORT_BY_NAME, &folder}, a, nullptr), -1);
}

TEST(ItemSort, EqualItemsFollowTheSelectionAndMergeRules) {
    Items built;
    // Selection keeps the earliest minimum and swaps: B1 B2 A -> A B2 B1.
    FolderItem* b1 = built.add("b1", kFile, 2);
    FolderItem* b2 = built.add("b2", kFile, 2);
    FolderItem* a = built.add("a", kFile, 1);
    EXPECT_EQ(sorted({b1, b2, a}, SORT_BY_SIZE, nullptr), (std::vector<FolderItem*>{a, b2, b1}));

    // Five equal items: a left run of three, a right run of two, and the
    // right run goes first.
    std::vector<FolderItem*> equal;
    for (int i = 0; i < 5; ++i) equal.push_back(built.add("e", kFile, 9));
    // With no folder all five items compare equal, so only the split and merge rules decide where
    // each one lands.
    EXPECT_EQ(sorted(equal, SORT_BY_SIZE, nullptr),
              (std::vector<FolderItem*>{equal[3], equal[4], equal[0], equal[1], equal[2]}));
}

namespace {

// The sorting rules again, on an array.
void model_selection_sort(const SortContext& context, std::vector<FolderItem*>& items) {
    // Takes the earliest strictly smallest item and swaps it into place, so equal items can change
    // order, as b1 and b2 do above.
    for (size_t i = 0; i < items.size(); ++i) {
        size_t smallest = i;
        for (size_t c = i + 1; c < items.size(); ++c) {
            if (item_compare(context, items[smallest], items[c]) > 0) smallest = c;
        }
        std::swap(items[i], items[smallest]);
    }
}

void model_merge_sort(const SortContext& context, std::vector<FolderItem*>& items) {
    // half + 1 items go left: for 5 items half is 2, giving runs of 3 and 2; with fewer than 5
    // items half is under 2 and selection sort does all the work.
    const size_t half = (items.size() - 1) / 2;
    if (half < 2) return model_selection_sort(context, items);
    std::vector<FolderItem*> left(items.begin(), items.begin() + half + 1);
    std::vector<FolderItem*> right(items.begin() + half + 1, items.end());
    // Halves recurse only from 13 items up, where half is at least 6; shorter halves are
    // selection-sorted.
    if (half > 5) {
        model_merge_sort(context, left);
        model_merge_sort(context, right);
    } else {
        model_selection_sort(context, left);
        model_selection_sort(context, right);
    }
    items.clear();
    size_t l = 0;
    for (FolderItem* r : right) {
        while (l < left.size() && item_compare(context, left[l], r) < 0) items.push_back(left[l++]);
        items.push_back(r);
    }
    items.insert(items.end(), left.begin() + l, left.end());
}

}  // namespace

TEST(ItemSort, RandomListsOfEveryLengthComeOutOrdered) {
    // A fixed seed gives the same lists on every run, so a failing length and trial can be
    // replayed.
    std::mt19937 random(20240611);
    OrderedFolder folder;
    const DWORD kinds[] = {kFile, kFolder, 0x44, SFGAO_FOLDER | 0x07};
    // Lengths 1 to 30 cover selection only, a single split, and splits that recurse.
    for (int length = 1; length <= 30; ++length) {
        for (int trial = 0; trial < 20; ++trial) {
            Items built;
            std::vector<FolderItem*> items;
            // Few distinct values, so equal items are common; half the
            // trials have no folder order to break the ties.
            for (int i = 0; i < length; ++i) {
                items.push_back(built.add("f", kinds[random() % 4], random() % 4, int(random() % 3)));
            }
            // Across each group of four trials the setups run: no folder ascending, folder
            // ascending, no folder descending, folder descending.
            IShellFolder* order = trial % 2 ? static_cast<IShellFolder*>(&folder) : nullptr;
            const int key = trial % 4 < 2 ? SORT_BY_SIZE : SORT_BY_SIZE | SORT_DESCENDING_BIT;

            const SortContext context{key, order};
            PtrNode* head = list_of(items);
            item_list_merge_sort(context, &head->next);
            const std::vector<FolderItem*> result = items_in(head);
            ptrlist_free(head);

            // Three checks: nothing is lost or duplicated, neighbours are in order under the same
            // comparison, and the order matches the array model exactly, which fixes where equal
            // items land.
            ASSERT_EQ(result.size(), items.size());
            EXPECT_TRUE(std::is_permutation(result.begin(), result.end(), items.begin()));
            for (size_t i = 1; i < result.size(); ++i) {
                EXPECT_LE(item_compare(context, result[i - 1], result[i]), 0) << "length " << length << " at " << i;
            }
            std::vector<FolderItem*> expected = items;
            model_merge_sort(context, expected);
            EXPECT_EQ(result, expected) << "length " << length << " trial " << trial;
        }
    }
}

TEST(ItemSort, DifferentSizesNeverAskTheFolder) {
    Items built;
    OrderedFolder folder;
    FolderItem* small = built.add("s", kFile, 1, 2);
    FolderItem* large = built.add("l", kFile, 2, 1);
    // small has the larger folder number, so a folder consulted first would reverse this; the call
    // count shows that size alone decided.
    EXPECT_LT(item_compare({SORT_BY_SIZE, &folder}, small, large), 0);
    EXPECT_EQ(folder.compare_calls, 0);
}

// Sorting a real folder by the shell's own name order.
TEST(ItemSort, RealFolderByNameAndType) {
    ComScope com;
    HideFileExtSetting hidden(1);
    TempDir dir;
    for (const char* name : {"b.bmp", "a.jpg", "c", "d.bmp"}) ASSERT_TRUE(make_file(dir.file(name), 10));
    for (const char* name : {"y", "x"}) ASSERT_TRUE(CreateDirectoryA(dir.file(name).c_str(), nullptr));
    FolderListing listing{};
    listing.items = ptrlist_new();
    // A return of 1 is the successful open, as opposed to the 0 a failed open gives in the
    // ownership tests.
    ASSERT_EQ(listing_open_name(nullptr, &listing, wide_text(dir.path()).c_str()), 1);

    auto file_names = [&] {
        std::vector<std::string> names;
        for (FolderItem* item : items_in(listing.items)) names.push_back(item->file_name);
        return names;
    };
    listing_sort_items(&listing, SORT_BY_NAME);
    EXPECT_EQ(file_names(), (std::vector<std::string>{"x", "y", "a.jpg", "b.bmp", "c", "d.bmp"}));
    listing_sort_items(&listing, SORT_BY_NAME | SORT_DESCENDING_BIT);
    // Folders still lead when descending; only the order inside the folders and inside the files
    // reverses.
    EXPECT_EQ(file_names(), (std::vector<std::string>{"y", "x", "d.bmp", "c", "b.bmp", "a.jpg"}));
    listing_sort_items(&listing, SORT_BY_TYPE);
    // By type, the folders lead, then c with no extension, then the two .bmp files in name order,
    // then .jpg.
    EXPECT_EQ(file_names(), (std::vector<std::string>{"x", "y", "c", "b.bmp", "d.bmp", "a.jpg"}));

    // listing_free leaves listing.pidl for the caller, and the ownership test counts this pair as
    // returning every block once.
    listing_free(&listing);
    shell_free(listing.pidl);
}
