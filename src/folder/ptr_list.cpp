/*
 * A singly linked list of GlobalAlloc nodes led by a head with null data. Callers append to it,
 * look nodes up by position or data, unlink and relink nodes, and free the chain. Positions count
 * from the node passed in.
 */
#include "folder/ptr_list.h"

#include "host/win32_api.h"

namespace {

PtrNode* new_node(void* data) {
    // GMEM_FIXED makes the returned handle the block's own address, so it is used as a pointer and
    // later handed to GlobalFree.
    auto* node = static_cast<PtrNode*>(GlobalAlloc(GMEM_FIXED, sizeof(PtrNode)));
    if (!node) return nullptr;
    node->data = data;
    node->next = nullptr;
    return node;
}

}  // namespace

PtrNode* ptrlist_new() { return new_node(nullptr); }

PtrNode* ptrlist_append(PtrNode* list, void* data) {
    if (!list) return nullptr;
    PtrNode* node = new_node(data);
    if (!node) return nullptr;
    // Each call walks to the end, so appends cost the length of the chain from list unless list is
    // already the last node.
    ptrlist_last(list)->next = node;
    return node;
}

PtrNode* ptrlist_last(PtrNode* node) {
    if (!node) return nullptr;
    while (node->next) node = node->next;
    return node;
}

PtrNode* ptrlist_at(PtrNode* node, int position) {
    if (position < 0) return nullptr;
    for (; node && position > 0; --position) node = node->next;
    return node;
}

int ptrlist_count(const PtrNode* node) {
    if (!node) return 0;
    int count = 0;
    // Counting starts after node, so a lone head counts 0.
    for (node = node->next; node; node = node->next) ++count;
    return count;
}

int ptrlist_index_of(const PtrNode* node, const void* data) {
    for (int position = 0; node; node = node->next, ++position) {
        if (node->data == data) return position;
    }
    return -1;
}

PtrNode* ptrlist_unlink(PtrNode* list, PtrNode* target) {
    if (!list || !target) return nullptr;
    for (PtrNode* previous = list; previous->next; previous = previous->next) {
        if (previous->next == target) {
            previous->next = target->next;
            return target;
        }
    }
    return nullptr;
}

PtrNode* ptrlist_insert_after(PtrNode* position, PtrNode* node) {
    if (!position || !node) return nullptr;
    // Returns node's own former next, not position's.
    PtrNode* old_next = node->next;
    node->next = position->next;
    position->next = node;
    return old_next;
}

PtrNode* ptrlist_free(PtrNode* node) {
    while (node) {
        PtrNode* next = node->next;
        GlobalFree(node);
        node = next;
    }
    return nullptr;
}
