/*
 * Tests a singly linked list of data pointers that begins with a head node holding no data;
 * counts, positions and searches start at whichever node is passed and run forwards only.
 * ThreeItems builds head, a, b, c by appending, and TearDown frees from the head, so a test that
 * takes a node out frees that node itself, cutting its next first.
 */
#include "folder/ptr_list.h"

#include <gtest/gtest.h>

namespace {

// Only their addresses matter, as distinct data pointers.
int a, b, c, stranger;

// A head followed by a, b, c.
struct ThreeItems : testing::Test {
    PtrNode* head = ptrlist_new();
    PtrNode* na = nullptr;
    PtrNode* nb = nullptr;
    PtrNode* nc = nullptr;
    void SetUp() override {
        ASSERT_NE(head, nullptr);
        na = ptrlist_append(head, &a);
        nb = ptrlist_append(na, &b);  // from the last node: constant time
        // Appending from the head still lands at the end, so the order is head, a, b, c.
        nc = ptrlist_append(head, &c);
    }
    void TearDown() override { ptrlist_free(head); }
};

}  // namespace

TEST(PtrList, NewHeadIsEmpty) {
    PtrNode* head = ptrlist_new();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->data, nullptr);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(ptrlist_count(head), 0);
    EXPECT_EQ(ptrlist_last(head), head);
    // The head's data is null, so a search for null finds it at position 0.
    EXPECT_EQ(ptrlist_index_of(head, nullptr), 0);
    EXPECT_EQ(ptrlist_free(head), nullptr);
}

TEST(PtrList, NullArguments) {
    EXPECT_EQ(ptrlist_append(nullptr, &a), nullptr);
    EXPECT_EQ(ptrlist_last(nullptr), nullptr);
    EXPECT_EQ(ptrlist_at(nullptr, 0), nullptr);
    EXPECT_EQ(ptrlist_count(nullptr), 0);
    EXPECT_EQ(ptrlist_index_of(nullptr, &a), -1);
    EXPECT_EQ(ptrlist_unlink(nullptr, nullptr), nullptr);
    EXPECT_EQ(ptrlist_free(nullptr), nullptr);
    PtrNode lone{&a, nullptr};
    // With no place to insert after, lone is left untouched.
    EXPECT_EQ(ptrlist_insert_after(nullptr, &lone), nullptr);
    EXPECT_EQ(lone.next, nullptr);
}

TEST_F(ThreeItems, PositionsCountFromTheHead) {
    EXPECT_EQ(ptrlist_count(head), 3);
    EXPECT_EQ(ptrlist_count(nb), 1);
    // The count leaves out the node given, and nc is last, so the count is 0.
    EXPECT_EQ(ptrlist_count(nc), 0);
    EXPECT_EQ(ptrlist_at(head, 0), head);
    EXPECT_EQ(ptrlist_at(head, 1), na);
    EXPECT_EQ(ptrlist_at(head, 3), nc);
    EXPECT_EQ(ptrlist_at(head, 4), nullptr);
    EXPECT_EQ(ptrlist_at(head, -1), nullptr);
    EXPECT_EQ(ptrlist_at(nb, 1), nc);
    EXPECT_EQ(ptrlist_last(head), nc);
    EXPECT_EQ(ptrlist_last(nb), nc);
}

TEST_F(ThreeItems, IndexOf) {
    EXPECT_EQ(ptrlist_index_of(head, &a), 1);
    EXPECT_EQ(ptrlist_index_of(head, &c), 3);
    EXPECT_EQ(ptrlist_index_of(head, &stranger), -1);
    EXPECT_EQ(ptrlist_index_of(head, nullptr), 0);
    EXPECT_EQ(ptrlist_index_of(nb, &c), 1);
    EXPECT_EQ(ptrlist_index_of(nb, &a), -1);  // only forwards
}

TEST_F(ThreeItems, UnlinkTakesTheNodeOutButLeavesItsNext) {
    PtrNode outsider{&stranger, nullptr};
    EXPECT_EQ(ptrlist_unlink(head, &outsider), nullptr);
    EXPECT_EQ(ptrlist_unlink(nb, na), nullptr);  // searches after the node given only
    // The starting node is never a candidate, so the head cannot unlink itself.
    EXPECT_EQ(ptrlist_unlink(head, head), nullptr);
    EXPECT_EQ(ptrlist_count(head), 3);

    EXPECT_EQ(ptrlist_unlink(head, nb), nb);
    EXPECT_EQ(nb->next, nc);
    EXPECT_EQ(na->next, nc);
    EXPECT_EQ(ptrlist_count(head), 2);
    EXPECT_EQ(ptrlist_unlink(head, nb), nullptr);  // already out
    nb->next = nullptr;  // freeing walks on: cut it off first
    ptrlist_free(nb);

    EXPECT_EQ(ptrlist_unlink(head, nc), nc);
    EXPECT_EQ(na->next, nullptr);
    ptrlist_free(nc);
}

TEST(PtrList, UnlinkingTheOnlyElementLeavesABareHead) {
    PtrNode* head = ptrlist_new();
    PtrNode* only = ptrlist_append(head, &a);
    EXPECT_EQ(ptrlist_unlink(head, only), only);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(ptrlist_count(head), 0);
    ptrlist_free(only);
    ptrlist_free(head);
}

TEST_F(ThreeItems, InsertAfterReturnsTheOldNext) {
    // Move c to the front: take it off, then link it after the head.
    ASSERT_EQ(ptrlist_unlink(head, nc), nc);
    // The call returns nc's own old next, which is null since nc was last; the head's old next,
    // na, becomes nc's next.
    EXPECT_EQ(ptrlist_insert_after(head, nc), nullptr);
    EXPECT_EQ(head->next, nc);
    EXPECT_EQ(nc->next, na);
    EXPECT_EQ(ptrlist_index_of(head, &c), 1);
    EXPECT_EQ(ptrlist_index_of(head, &b), 3);

    // A node taken off the front of a run hands back the rest of the run.
    PtrNode* run = ptrlist_new();
    PtrNode* r1 = ptrlist_append(run, &stranger);
    PtrNode* r2 = ptrlist_append(r1, &stranger);
    // Cuts r1 off so that freeing run frees only its head; r1 still leads to r2.
    run->next = nullptr;
    // nb is now last, so r1 takes nb's null next and r2 comes back detached.
    EXPECT_EQ(ptrlist_insert_after(nb, r1), r2);
    EXPECT_EQ(nb->next, r1);
    EXPECT_EQ(r1->next, nullptr);
    EXPECT_EQ(ptrlist_count(head), 4);
    // r2 is freed by hand; r1 is freed with the fixture's head.
    ptrlist_free(r2);
    ptrlist_free(run);
}
