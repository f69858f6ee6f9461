// PtrList: a singly linked list of untyped pointers behind a head node whose
// data is null. Positions count from the node a call is given, that node
// being 0, so from the head the elements are 1 to N and 0 means "none".
// The list owns its nodes only, never what data points to.
#pragma once

struct PtrNode {
    void* data;
    PtrNode* next;
};

// A new head node; null when the node cannot be allocated.
PtrNode* ptrlist_new();
// Links a node holding data after the last node of the chain starting at
// list and returns it (null for a null list or a failed allocation). Passing
// the node appended last keeps a run of appends linear.
PtrNode* ptrlist_append(PtrNode* list, void* data);
PtrNode* ptrlist_last(PtrNode* node);
// The node position steps after node (node itself for 0); null for a null
// node, a negative position or a chain that ends first.
PtrNode* ptrlist_at(PtrNode* node, int position);
// Nodes after node: the element count when given a head.
int ptrlist_count(const PtrNode* node);
// Position of the first node from node (itself 0) whose data is data; -1 if none.
int ptrlist_index_of(const PtrNode* node, const void* data);
// Takes target out of the nodes after list and returns it, its own next
// untouched; null when target is not there. The caller frees the node.
PtrNode* ptrlist_unlink(PtrNode* list, PtrNode* target);
// Links node directly after position and returns the next node had before
// (null for a null position). node must already be off its old chain.
PtrNode* ptrlist_insert_after(PtrNode* position, PtrNode* node);
// Frees node and every node after it, not their data; returns null.
PtrNode* ptrlist_free(PtrNode* node);
