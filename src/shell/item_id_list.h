// Item ID list arithmetic. A list is a run of elements, each starting with a
// 16-bit byte count that includes itself, ended by a 16-bit zero; the empty
// list (terminator only) is the desktop. Sizes always count the terminator.
// Every list made here comes from the allocator passed in (the shell's task
// allocator in the program) and goes back to it.
#pragma once

#include "host/win32_api.h"
#ifdef _WIN32
#include <shlobj.h>

#include "shell/scoped_win32.h"
#endif

// 0 for null, else 2 plus every element's byte count.
UINT pidl_size(LPCITEMIDLIST list);
// The element after element.
LPITEMIDLIST pidl_next(LPCITEMIDLIST element);
// The last element; null for null and for the empty list.
LPITEMIDLIST pidl_last(LPCITEMIDLIST list);
// A new one-element list holding list's first element (the empty list for
// an empty list); null for null or a failed allocation.
LPITEMIDLIST pidl_copy_first(IMalloc* allocator, LPCITEMIDLIST list);
// A new list with the same content; null for null or a failed allocation.
LPITEMIDLIST pidl_copy(IMalloc* allocator, LPCITEMIDLIST list);
// A new list without list's last element, so a one-element list gives the
// desktop; null for null, for the empty list (no parent) and on failure.
LPITEMIDLIST pidl_parent(IMalloc* allocator, LPCITEMIDLIST list);
// A new zero-filled list of a's elements then b's (a null a adds nothing, a
// null b counts as the empty list); null on failure.
LPITEMIDLIST pidl_concat_with(IMalloc* allocator, LPCITEMIDLIST a, LPCITEMIDLIST b);

#ifdef _WIN32
// The shell's task allocator (SHGetMalloc); empty when the shell refuses it.
ComRef<IMalloc> shell_allocator();
// A zero-filled block from the shell's task allocator; null on failure.
void* shell_alloc_zeroed(SIZE_T bytes);
// Gives a block (a list, a wide name) back to the shell's task allocator;
// null is accepted.
void shell_free(void* block);
// pidl_concat_with on the shell's task allocator.
LPITEMIDLIST pidl_concat(LPCITEMIDLIST a, LPCITEMIDLIST b);
#endif
