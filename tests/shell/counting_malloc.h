// An IMalloc over the C heap that knows its live blocks, refuses blocks on
// request and complains about frees of blocks it never gave out.
#pragma once

#include <cstdlib>
#include <set>

#include "host/win32_api.h"
#ifdef _WIN32
#include <objidl.h>
#define COUNTING_CALL STDMETHODCALLTYPE
#else
#define COUNTING_CALL
#endif

struct CountingMalloc : IMalloc {
    std::set<void*> live;
    int refuse_after = -1;  // allocations still granted; -1: all
    int bad_frees = 0;

    HRESULT COUNTING_CALL QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG COUNTING_CALL AddRef() override { return 1; }
    ULONG COUNTING_CALL Release() override { return 1; }
    void* COUNTING_CALL Alloc(SIZE_T bytes) override {
        if (refuse_after == 0) return nullptr;
        if (refuse_after > 0) --refuse_after;
        void* block = std::malloc(bytes ? bytes : 1);
        if (block) live.insert(block);
        return block;
    }
    void* COUNTING_CALL Realloc(void*, SIZE_T) override { return nullptr; }
    void COUNTING_CALL Free(void* block) override {
        if (!block) return;
        if (!live.erase(block)) {
            ++bad_frees;
            return;
        }
        std::free(block);
    }
    SIZE_T COUNTING_CALL GetSize(void*) override { return 0; }
    int COUNTING_CALL DidAlloc(void* block) override { return live.count(block) ? 1 : 0; }
    void COUNTING_CALL HeapMinimize() override {}

    ~CountingMalloc() {
        for (void* block : live) std::free(block);
    }
};
