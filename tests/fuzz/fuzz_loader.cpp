// The whole picture loader on arbitrary file contents: every reader in turn,
// the fit and the resampler, for a thumbnail and for the fitted view. A crafted file must be refused or shown, never
// crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "pictures/picture_loader.h"
#include "pictures/picture_scratch.h"

// Every input is loaded, whatever picture size its header claims: the readers
// bound the cost by the file's size, and the fuzz runs' memory and time
// limits make a picture bomb a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/fuzz_loader-" + std::to_string(getpid()) + ".pic";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    static const int boxes[] = {0, 32, 128};
    int box = boxes[size % 3];
    // Memory kept from input to input, as the worker keeps it from picture
    // to picture: what one input leaves there must not reach the next.
    static PictureScratch scratch{};
    ThumbnailResult result{};
    if (make_thumbnail(path.c_str(), box, box, &result, nullptr, &scratch) && result.bitmap) DeleteObject(result.bitmap);
    // And as the picture window fits it: a JPEG scaled as it is decoded.
    result = ThumbnailResult{};
    if (make_fitted_picture(path.c_str(), box, box, &result, nullptr, &scratch) && result.bitmap)
        DeleteObject(result.bitmap);
    return 0;
}
