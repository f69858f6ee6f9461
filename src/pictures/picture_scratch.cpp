#include "pictures/picture_scratch.h"

#include <cstdlib>

#include "pictures/packed_dib.h"

namespace {

void release(ScratchBuffer* buffer) {
    std::free(buffer->bytes);
    buffer->bytes = nullptr;
    buffer->capacity = 0;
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
