// The record of one view's thumbnail worker and the budget its runs keep
// to; the worker's functions are in folder/thumbnail_worker.h. Apart, so
// that the view's state holds one without the worker's whole interface.
#pragma once

#include <cstddef>

// Thumbnails kept for the shown folder at most: every one is a GDI object
// and a block of pixels, and the process has 10,000 of the former by
// default and, in 32 bits, 2 GB of address space for both.
struct ThumbBudget {
    int max_thumbnails;
    std::size_t max_bytes;
};
inline constexpr ThumbBudget kDefaultThumbBudget{6000, std::size_t(256) << 20};

struct ThumbRun;

// One view's worker, kept by the view: the run on record and the budget
// its runs keep to. Used on the view's thread only.
struct ThumbWorker {
    ThumbRun* run = nullptr;  // null: none on record
    int gave_up = 0;          // the last run forgotten gave thumbnails up
    ThumbBudget budget = kDefaultThumbBudget;  // benchmarks and tests set another
};
