#include "pictures/picture_scratch.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "pictures/packed_dib.h"

namespace {

void release(ScratchBuffer* buffer) {
    std::free(buffer->bytes);
    buffer->bytes = nullptr;
    buffer->capacity = 0;
}

// Giving a few hundred megabytes back to the system takes tens of
// milliseconds (every page is unmapped), and holds up the page faults of the
// process's other threads meanwhile. A stopped thread's end is waited for
// by a GUI about to show another folder: it leaves large buffers to a
// thread of their own, which gives them back once that folder is shown.
constexpr std::size_t kReleasedAside = std::size_t(16) << 20;
constexpr std::chrono::milliseconds kReleaseDelay{500};

void release_aside(std::vector<void*> blocks) {
    try {
        std::thread([blocks = std::move(blocks)] {
            std::this_thread::sleep_for(kReleaseDelay);
            for (void* block : blocks) std::free(block);
        }).detach();
    } catch (...) {
        for (void* block : blocks) std::free(block);
    }
}

}  // namespace

void* scratch_take(ScratchBuffer* buffer, std::size_t bytes) {
    if (bytes <= buffer->capacity && buffer->bytes) return buffer->bytes;
    // The old contents are not wanted: no realloc copying them.
    release(buffer);
    buffer->bytes = std::malloc(bytes ? bytes : 1);
    if (buffer->bytes) buffer->capacity = bytes;
    return buffer->bytes;
}

void picture_scratch_trim(PictureScratch* scratch) {
    const std::size_t kept = scratch->block.capacity + scratch->rows.capacity + scratch->encoded.capacity +
                             scratch->turned.capacity + scratch->converted.capacity + scratch->scaled_rows.capacity;
    const std::size_t most = scratch->kept_most ? scratch->kept_most : picture_scratch_kept_bytes;
    if (kept > most) picture_scratch_free(scratch);
}

void picture_scratch_free(PictureScratch* scratch) {
    if (scratch_stopped(scratch)) {
        std::vector<void*> large;
        try {
            for (ScratchBuffer* buffer : {&scratch->block, &scratch->rows, &scratch->encoded, &scratch->turned,
                                          &scratch->converted, &scratch->scaled_rows}) {
                if (buffer->capacity < kReleasedAside) continue;
                large.push_back(buffer->bytes);
                *buffer = ScratchBuffer{};
            }
        } catch (...) {
            // Out of memory for the list: what is not in it is given back here.
            for (void* block : large) std::free(block);
            large.clear();
        }
        if (!large.empty()) release_aside(std::move(large));
    }
    release(&scratch->block);
    release(&scratch->rows);
    release(&scratch->encoded);
    release(&scratch->turned);
    release(&scratch->converted);
    release(&scratch->scaled_rows);
}

void* take_picture_block(PictureScratch* scratch, std::size_t bytes) {
    if (!scratch) return GlobalAlloc(GPTR, bytes);
    return scratch_take(&scratch->block, bytes);
}

void drop_picture_block(PictureScratch* scratch, void* block) {
    if (!scratch && block) GlobalFree(block);
}
