#include "pictures/system_decoder.h"

#include <cstdint>
#include <cstring>

#include <wincodec.h>

#include "pictures/over_black.h"
#include "pictures/picture_budget.h"
#include "pictures/picture_scratch.h"

namespace {

// A COM interface released when it goes out of scope.
template <typename T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// Icon files keep one picture in several sizes: the largest makes the thumbnail.
UINT largest_frame(IWICBitmapDecoder* decoder) {
    GUID container{};
    UINT frames = 0;
    if (FAILED(decoder->GetContainerFormat(&container)) || container != GUID_ContainerFormatIco ||
        FAILED(decoder->GetFrameCount(&frames))) {
        return 0;
    }
    UINT best = 0;
    std::uint64_t best_area = 0;
    for (UINT i = 0; i < frames && i < 256; ++i) {
        Com<IWICBitmapFrameDecode> frame;
        UINT width = 0, height = 0;
        if (FAILED(decoder->GetFrame(i, frame.out())) || FAILED(frame->GetSize(&width, &height))) continue;
        if (std::uint64_t(width) * height > best_area) {
            best_area = std::uint64_t(width) * height;
            best = i;
        }
    }
    return best;
}

std::uint64_t file_bytes_of(const WCHAR* path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
    return std::uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

int decode(IWICImagingFactory* factory, const WCHAR* path, PictureScratch* scratch, ScratchPicture* picture) {
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  decoder.out()))) {
        return 0;
    }
    Com<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(decoder->GetFrame(largest_frame(decoder.p), frame.out())) || FAILED(frame->GetSize(&width, &height))) {
        return 0;
    }
    const std::uint64_t pixels = std::uint64_t(width) * height;
    const std::uint64_t pixel_bytes = pixels * 4;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || pixel_bytes > packed_dib_max_bytes ||
        !within_budget(pixels, file_bytes_of(path), system_pixels_per_byte, system_free_pixels)) {
        return 0;
    }
    // Decoding happens here, converted to blue, green, red and alpha.
    Com<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.p, converted.out()))) return 0;
    const std::size_t block_bytes = std::size_t(40 + pixel_bytes);
    void* block = take_picture_block(scratch, block_bytes);
    if (!block) return 0;
    BYTE* target = static_cast<BYTE*>(block) + 40;
    if (FAILED(converted->CopyPixels(nullptr, width * 4, UINT(pixel_bytes), target))) {
        drop_picture_block(scratch, block);
        return 0;
    }
    lay_pixels_over_black(target, std::size_t(pixels));
    // The rows come top-down.
    packed_dib_write_32_bit_header(block, LONG(width), -LONG(height), pixel_bytes);
    *picture = ScratchPicture{block, block_bytes, LONG(width), LONG(height)};
    return 1;
}

}  // namespace

namespace {

// The calling thread's factory, made at its first picture and kept: making
// one (and joining an apartment) costs more than many a small decode.
struct ThreadFactory {
    IWICImagingFactory* factory;
    int joined;  // the thread joined an apartment for it
};
thread_local ThreadFactory thread_factory{};

IWICImagingFactory* factory_of_thread() {
    ThreadFactory& mine = thread_factory;
    if (mine.factory) return mine.factory;
    // A thread already in an apartment (the GUI thread's single-threaded one)
    // keeps it; a thread without one joins the multithreaded one.
    if (!mine.joined) mine.joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ? 1 : -1;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&mine.factory))))
        mine.factory = nullptr;
    return mine.factory;
}

}  // namespace

int read_with_system_decoder(const WCHAR* path, PictureScratch* scratch, ScratchPicture* picture) {
    IWICImagingFactory* factory = factory_of_thread();
    return factory ? decode(factory, path, scratch, picture) : 0;
}

void system_decoder_end_thread() {
    ThreadFactory& mine = thread_factory;
    if (mine.factory) mine.factory->Release();
    if (mine.joined == 1) CoUninitialize();
    mine = ThreadFactory{};
}
