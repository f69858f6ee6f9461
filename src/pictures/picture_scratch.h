// Memory the picture loader keeps from one picture to the next on one thread.
// A fresh block costs a page fault and the zeroing of a page for every 4 KiB
// it touches, which for a thumbnail is as much as decoding the picture; the
// same memory used again costs neither.
#pragma once

#include <atomic>
#include <cstddef>

#include "pictures/packed_dib.h"

struct ScratchBuffer {
    void* bytes;
    std::size_t capacity;
};

// One for each thread that makes thumbnails; {} is empty. Nothing in it
// outlives a picture but the memory itself.
struct PictureScratch {
    // The thread's stop, or null: once set, the picture in hand is given up
    // (checked between readers, and by readers between rows).
    const std::atomic<int>* stop;
    ScratchBuffer block;        // the picture between its reader and the scaler
    ScratchBuffer rows;         // a reader's row memory
    ScratchBuffer encoded;      // a reader's copy of the whole file (WebP)
    ScratchBuffer turned;       // the picture turned upright
    ScratchBuffer converted;    // the scaler's 1:1 conversion of a run-length picture
    ScratchBuffer scaled_rows;  // the scaler's x pass when it enlarges in y
    // What stays kept after a picture; 0: picture_scratch_kept_bytes. Threads
    // that decode side by side share that amount out between them.
    std::size_t kept_most;
};

// 1 once the scratch's stop is set: the reader or the scaler gives the
// picture up at once. Null is a scratch without one.
inline int scratch_stopped(const PictureScratch* scratch) {
    return scratch && scratch->stop && scratch->stop->load(std::memory_order_relaxed) != 0;
}

// What stays kept after a picture: buffers that together grew beyond this
// (a picture far larger than the usual ones) are given back.
inline constexpr std::size_t picture_scratch_kept_bytes = std::size_t(64) << 20;

// At least `bytes` bytes, holding whatever the last picture left there; null
// when memory runs out.
void* scratch_take(ScratchBuffer* buffer, std::size_t bytes);

// Called after each picture: gives everything back when the buffers together
// exceed what the scratch may keep.
void picture_scratch_trim(PictureScratch* scratch);

// Gives everything back; the scratch stays usable. Once its stop is set,
// large buffers are given back a moment later by a thread of their own, so
// that a stopped decoder ends at once.
void picture_scratch_free(PictureScratch* scratch);

// A picture a reader left in the scratch: the packed DIB at block,
// block_bytes long, whose header gives the part to scale, and the picture's
// own size, larger for a JPEG decoded at a reduction.
struct ScratchPicture {
    void* block;
    std::size_t block_bytes;
    LONG width;
    LONG height;
};

// A whole-picture block (its header gives the size) as the loader takes it;
// 0 for no block.
inline int whole_scratch_picture(void* block, std::size_t block_bytes, ScratchPicture* picture) {
    if (!block) return 0;
    const BITMAPINFOHEADER* header = packed_dib_header(block);
    *picture = ScratchPicture{block, block_bytes, header->biWidth, header->biHeight};
    return 1;
}

// The caller's scratch, or, when it has none, one of the call's own that is
// given back when the call ends.
struct ScratchOfCall {
    PictureScratch own{};
    PictureScratch* scratch;
    explicit ScratchOfCall(PictureScratch* given) : scratch(given ? given : &own) {}
    ~ScratchOfCall() { picture_scratch_free(&own); }
    ScratchOfCall(const ScratchOfCall&) = delete;
    ScratchOfCall& operator=(const ScratchOfCall&) = delete;
};

// A reader's block of `bytes` bytes. Without a scratch: a fresh zero-filled
// GlobalAlloc block, a PackedDib its receiver frees. With one: the scratch's
// block buffer, which the reader must fill completely.
void* take_picture_block(PictureScratch* scratch, std::size_t bytes);

// Undoes take_picture_block when the reader fails.
void drop_picture_block(PictureScratch* scratch, void* block);
