/*
 * Checks the ID list helpers against hand-built byte lists. Each element starts with a two-byte
 * little-endian size that counts the size field itself, then carries its payload, and a zero size
 * ends the list. Copies, parents and joins are made through a CountingMalloc, so each test can
 * check three things: the result's bytes are exact, every block freed was given out by that
 * allocator, and a refused allocation returns null without leaving a live block. The ID list array
 * tests read the block's header as little-endian 32-bit words: a count, then one offset for the
 * folder and one per item, each measured from the block's start.
 */
#include "shell/item_id_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "shell/counting_malloc.h"
#include "shell/idlist_array.h"

namespace {

using Bytes = std::vector<BYTE>;

// An ID list whose elements have the given byte counts; each element's
// payload is filled with its index plus one, so elements are told apart.
Bytes make_list(std::initializer_list<int> element_sizes) {
    Bytes bytes;
    BYTE fill = 1;
    for (int size : element_sizes) {
        // The size goes in low byte first. For example, 300 is written as 0x2C then 0x01.
        bytes.push_back(BYTE(size & 0xFF));
        bytes.push_back(BYTE(size >> 8));
        // Writes size minus two payload bytes, because the size field's own two bytes count toward
        // the element's size.
        bytes.insert(bytes.end(), size_t(size - 2), fill++);
    }
    // The two zero bytes are the terminator, so make_list({}) is the two-byte empty list.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

LPCITEMIDLIST as_list(const Bytes& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }

Bytes bytes_of(LPCITEMIDLIST list) {
    const BYTE* start = reinterpret_cast<const BYTE*>(list);
    // Copies pidl_size bytes, which include the terminator. That lets the result be compared whole
    // against a make_list result.
    return Bytes(start, start + pidl_size(list));
}

const BYTE* at(const Bytes& bytes, size_t offset) { return bytes.data() + offset; }

}  // namespace

TEST(ItemIdList, SizeCountsEveryElementAndTheTerminator) {
    EXPECT_EQ(pidl_size(nullptr), 0u);
    // The empty list is just its terminator. Three elements give 20 + 3 + 300 + 2 = 325.
    EXPECT_EQ(pidl_size(as_list(make_list({}))), 2u);
    EXPECT_EQ(pidl_size(as_list(make_list({20}))), 22u);
    EXPECT_EQ(pidl_size(as_list(make_list({20, 3, 300}))), 325u);
}

TEST(ItemIdList, NextAndLastWalkTheElements) {
    const Bytes three = make_list({20, 3, 300});
    // The second element starts 20 bytes in, and the last one starts at 20 + 3 = 23.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(pidl_next(as_list(three))), at(three, 20));
    EXPECT_EQ(reinterpret_cast<const BYTE*>(pidl_last(as_list(three))), at(three, 23));
    const Bytes one = make_list({7});
    EXPECT_EQ(reinterpret_cast<const BYTE*>(pidl_last(as_list(one))), one.data());
    // A list with no elements has no last element, so the result is null rather than a pointer to
    // the terminator.
    EXPECT_EQ(pidl_last(as_list(make_list({}))), nullptr);
    EXPECT_EQ(pidl_last(nullptr), nullptr);
}

TEST(ItemIdList, CopiesAreExactAndOwnedByTheAllocator) {
    CountingMalloc allocator;
    const Bytes three = make_list({20, 3, 300});

    LPITEMIDLIST copy = pidl_copy(&allocator, as_list(three));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(bytes_of(copy), three);

    LPITEMIDLIST first = pidl_copy_first(&allocator, as_list(three));
    ASSERT_NE(first, nullptr);
    // The expected bytes are the first 20-byte element followed by a fresh terminator, 22 bytes in
    // all.
    Bytes expected_first(three.begin(), three.begin() + 20);
    expected_first.insert(expected_first.end(), {0, 0});
    EXPECT_EQ(bytes_of(first), expected_first);

    // The desktop copies as the desktop.
    LPITEMIDLIST empty = pidl_copy_first(&allocator, as_list(make_list({})));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(pidl_size(empty), 2u);

    // Exactly three blocks are live, so each result came from this allocator and nothing extra was
    // allocated.
    EXPECT_EQ(allocator.live.size(), 3u);
    // Free counts a bad free for any block the allocator never handed out, which the check below
    // relies on.
    for (LPITEMIDLIST list : {copy, first, empty}) allocator.Free(list);
    // A null list allocates nothing, which the empty live set after these calls confirms.
    EXPECT_EQ(pidl_copy(&allocator, nullptr), nullptr);
    EXPECT_EQ(pidl_copy_first(&allocator, nullptr), nullptr);
    EXPECT_TRUE(allocator.live.empty());
    EXPECT_EQ(allocator.bad_frees, 0);
}

TEST(ItemIdList, ParentDropsTheLastElement) {
    CountingMalloc allocator;
    const Bytes three = make_list({20, 3, 300});
    LPITEMIDLIST parent = pidl_parent(&allocator, as_list(three));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(bytes_of(parent), make_list({20, 3}));

    // One element up is the desktop; the desktop has no parent.
    LPITEMIDLIST desktop = pidl_parent(&allocator, as_list(make_list({20})));
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(bytes_of(desktop), make_list({}));
    // The empty list has no parent and gives null, unlike a one-element list, whose parent is the
    // empty list.
    EXPECT_EQ(pidl_parent(&allocator, as_list(make_list({}))), nullptr);
    EXPECT_EQ(pidl_parent(&allocator, nullptr), nullptr);

    allocator.Free(parent);
    allocator.Free(desktop);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(ItemIdList, ConcatJoinsAndTreatsNullAsNothing) {
    CountingMalloc allocator;
    const Bytes a = make_list({20, 3});
    const Bytes b = make_list({5});

    LPITEMIDLIST joined = pidl_concat_with(&allocator, as_list(a), as_list(b));
    ASSERT_NE(joined, nullptr);
    // The expected result is a without its terminator, followed by all of b including b's
    // terminator.
    Bytes expected(a.begin(), a.end() - 2);
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(bytes_of(joined), expected);

    LPITEMIDLIST copy_of_b = pidl_concat_with(&allocator, nullptr, as_list(b));
    ASSERT_NE(copy_of_b, nullptr);
    EXPECT_EQ(bytes_of(copy_of_b), b);

    LPITEMIDLIST copy_of_a = pidl_concat_with(&allocator, as_list(a), nullptr);
    ASSERT_NE(copy_of_a, nullptr);
    EXPECT_EQ(bytes_of(copy_of_a), a);

    // With both lists null the result is still an allocated empty list, not null.
    LPITEMIDLIST nothing = pidl_concat_with(&allocator, nullptr, nullptr);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(bytes_of(nothing), make_list({}));

    for (LPITEMIDLIST list : {joined, copy_of_b, copy_of_a, nothing}) allocator.Free(list);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(ItemIdList, FailedAllocationsGiveNull) {
    CountingMalloc allocator;
    // A refuse_after of 0 refuses every allocation from the start.
    allocator.refuse_after = 0;
    const Bytes list = make_list({20, 3});
    EXPECT_EQ(pidl_copy(&allocator, as_list(list)), nullptr);
    EXPECT_EQ(pidl_copy_first(&allocator, as_list(list)), nullptr);
    EXPECT_EQ(pidl_parent(&allocator, as_list(list)), nullptr);
    EXPECT_EQ(pidl_concat_with(&allocator, as_list(list), as_list(list)), nullptr);
    // A null allocator also gives null rather than falling back to some other heap.
    EXPECT_EQ(pidl_copy(nullptr, as_list(list)), nullptr);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(IdListArray, HoldsOneItemAfterItsFolder) {
    const Bytes folder = make_list({20, 3});
    const Bytes item = make_list({9});
    HGLOBAL block = make_idlist_array(as_list(folder), as_list(item));
    ASSERT_NE(block, nullptr);
    // ASSERT_GE is used because GlobalSize may report more bytes than were requested.
    ASSERT_GE(GlobalSize(block), 12 + folder.size() + item.size());
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    // Assembles each word byte by byte, so the little-endian reading does not depend on the host.
    auto u32 = [&](size_t offset) {
        return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
               std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
    };
    // There is one item. The header is three words (count, folder offset, item offset), so the
    // folder starts at 12 and the 25-byte folder puts the item at 37.
    EXPECT_EQ(u32(0), 1u);
    EXPECT_EQ(u32(4), 12u);
    EXPECT_EQ(u32(8), 12u + folder.size());
    EXPECT_EQ(Bytes(bytes + 12, bytes + 12 + folder.size()), folder);
    EXPECT_EQ(Bytes(bytes + u32(8), bytes + u32(8) + item.size()), item);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(IdListArray, NullFolderIsTheDesktop) {
    const Bytes item = make_list({9});
    // A null folder is stored as the two-byte empty list, so the item begins at 12 + 2 = 14.
    HGLOBAL block = make_idlist_array(nullptr, as_list(item));
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(bytes[8], 14);
    EXPECT_EQ(bytes[12], 0);
    EXPECT_EQ(bytes[13], 0);
    EXPECT_EQ(Bytes(bytes + 14, bytes + 14 + item.size()), item);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST(IdListArray, HoldsEveryItemInOrderWithAnOffsetEach) {
    const Bytes folder = make_list({20});
    const Bytes a = make_list({9}), b = make_list({4, 6}), c = make_list({30});
    const LPCITEMIDLIST items[] = {as_list(a), as_list(b), as_list(c)};
    HGLOBAL block = make_idlist_array_of(as_list(folder), items, 3);
    ASSERT_NE(block, nullptr);
    // Five words: the count, the folder offset and one offset for each of the three items.
    const std::size_t header = 4 * 5;
    ASSERT_GE(GlobalSize(block), header + folder.size() + a.size() + b.size() + c.size());
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    auto u32 = [&](size_t offset) {
        return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
               std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
    };
    EXPECT_EQ(u32(0), 3u);
    EXPECT_EQ(u32(4), header);
    EXPECT_EQ(Bytes(bytes + u32(4), bytes + u32(4) + folder.size()), folder);
    const Bytes* lists[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Item i's offset is the word after the count and the folder offset, at byte 8 + 4 * i.
        const std::uint32_t at = u32(8 + 4 * i);
        EXPECT_EQ(Bytes(bytes + at, bytes + at + lists[i]->size()), *lists[i]);
    }
    GlobalUnlock(block);
    GlobalFree(block);
    // Zero items give no block at all.
    EXPECT_EQ(make_idlist_array_of(as_list(folder), items, 0), nullptr);
}
