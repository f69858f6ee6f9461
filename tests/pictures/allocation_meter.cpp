/*
 * Counts the heap bytes held since allocation_meter_start and keeps the highest such count. A
 * Windows build wraps the malloc family at link time: each __wrap_ function calls its __real_
 * partner and measures blocks with _msize. An AddressSanitizer build installs allocator hooks
 * instead, and any other build reports that it cannot count. Every path feeds note_allocated and
 * note_freed, which change the shared held and peak atomics only while counting is set.
 */
#include "allocation_meter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_METER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_METER_ASAN 1
#endif
#endif
#ifndef KORVANE_METER_ASAN
#define KORVANE_METER_ASAN 0
#endif

namespace {

// Bytes held beyond what was held at the start; may go below 0 when blocks
// older than the start are freed.
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};
std::atomic<bool> counting{false};

// Unused where no hook can count (a build with neither wrapping nor ASan).
[[maybe_unused]] void note_allocated(std::size_t bytes) {
    if (!counting.load(std::memory_order_relaxed)) return;
    // fetch_add returns the total before the add, so adding bytes again gives the new total; the
    // loop raises peak only while now exceeds it, and a failed compare_exchange_weak reloads seen
    // before trying again.
    std::int64_t now = held.fetch_add(std::int64_t(bytes)) + std::int64_t(bytes);
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

[[maybe_unused]] void note_freed(std::size_t bytes) {
    if (counting.load(std::memory_order_relaxed)) held.fetch_sub(std::int64_t(bytes));
}

}  // namespace

#if defined(_WIN32)
#include <malloc.h>

extern "C" {
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);

void* __wrap_malloc(std::size_t bytes) {
    void* block = __real_malloc(bytes);
    if (block) note_allocated(_msize(block));
    return block;
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
    void* block = __real_calloc(count, size);
    if (block) note_allocated(_msize(block));
    return block;
}
void* __wrap_realloc(void* block, std::size_t bytes) {
    std::size_t old = block ? _msize(block) : 0;
    void* moved = __real_realloc(block, bytes);
    // A zero-byte realloc may return null yet still free the block, so the old size is subtracted
    // then; a failed non-zero realloc leaves the old block held, so nothing is noted.
    if (moved || bytes == 0) {
        note_freed(old);
        if (moved) note_allocated(_msize(moved));
    }
    return moved;
}
void __wrap_free(void* block) {
    if (block) note_freed(_msize(block));
    __real_free(block);
}
}

int allocation_meter_available() { return 1; }

#elif KORVANE_METER_ASAN
#include <sanitizer/allocator_interface.h>

namespace {

void on_malloc(const volatile void*, std::size_t bytes) { note_allocated(bytes); }
void on_free(const volatile void* block) {
    // Counting is checked before the size query, so the query is skipped when nothing is being
    // counted.
    if (counting.load(std::memory_order_relaxed)) note_freed(__sanitizer_get_allocated_size(const_cast<const void*>(block)));
}

// The hooks are installed during static initialisation; a zero return means they were not
// installed, and the meter then reports that it cannot count.
const bool hooks_installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;

}  // namespace

int allocation_meter_available() { return hooks_installed; }

#else

int allocation_meter_available() { return 0; }

#endif

// Counting stops before the totals are reset and resumes only afterwards, so notes made meanwhile
// are not added to half-reset totals.
void allocation_meter_start() {
    counting = false;
    held = 0;
    peak = 0;
    counting = true;
}

std::uint64_t allocation_meter_peak_bytes() { return std::uint64_t(peak.load()); }
