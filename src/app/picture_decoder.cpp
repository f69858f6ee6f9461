#include "app/picture_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "app/picture_zoom.h"
#include "pictures/dib_decoder.h"
#include "pictures/resampler.h"

#include "pictures/picture_scratch.h"
#include "pictures/susie_host.h"
#include "shell/wide_path.h"

struct PictureDecoder {
    CRITICAL_SECTION lock;
    HANDLE wake;                 // auto-reset: new wishes, or the end
    HWND window;
    UINT message;
    PluginList* plugins;         // retained for the thread
    LONG references;             // the window's and the thread's
    // Under the lock:
    int closing;
    std::vector<DecodeWish> wishes;
    DecodeWish in_hand;          // path empty: none
    std::vector<DecodedPicture> done;
    // Set by the window when the decode in hand is no longer wished for;
    // the loader checks it between readers and rows.
    std::atomic<int> give_up;
};

namespace {

class Locked {
public:
    explicit Locked(PictureDecoder* decoder) : decoder_(decoder) { EnterCriticalSection(&decoder->lock); }
    ~Locked() { LeaveCriticalSection(&decoder_->lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    PictureDecoder* decoder_;
};

bool same_wish(const DecodeWish& a, const DecodeWish& b) {
    return a.box_width == b.box_width && a.box_height == b.box_height && a.upright == b.upright && a.path == b.path;
}

void release(PictureDecoder* decoder) {
    if (InterlockedDecrement(&decoder->references) != 0) return;
    for (DecodedPicture& decoded : decoder->done) decoded_picture_free(&decoded);
    plugins_release(decoder->plugins);
    if (decoder->wake) CloseHandle(decoder->wake);
    DeleteCriticalSection(&decoder->lock);
    delete decoder;
}

// The square box whose longer side the loader fits: the fitted size's
// longer side when the picture's size is known, else the client's.
int box_side(const DecodeWish& wish, int width, int height) {
    if (wish.box_width <= 0 || wish.box_height <= 0) return 0;
    if (width <= 0 || height <= 0) return std::max(wish.box_width, wish.box_height);
    const FittedSize fitted = fitted_size(width, height, wish.box_width, wish.box_height);
    return std::max(fitted.width, fitted.height);
}

SIZE bitmap_size(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

// The fitted view's 24-bit DIB section scaled by the resampler to width x
// height, at 24 bits, read in place; null when it is no such bitmap or
// memory runs out.
HBITMAP scaled_bitmap(HBITMAP bitmap, int width, int height, PictureScratch* scratch) {
    DIBSECTION section{};
    if (GetObjectA(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits ||
        (section.dsBmih.biBitCount != 24 && section.dsBmih.biBitCount != 32))
        return nullptr;
    const std::uint64_t rows = std::uint64_t(section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight : section.dsBm.bmHeight);
    const std::uint64_t pixel_bytes = std::uint64_t(section.dsBm.bmWidthBytes) * rows;
    if (pixel_bytes > SIZE_MAX) return nullptr;
    BITMAPINFOHEADER header = section.dsBmih;
    header.biSizeImage = DWORD(pixel_bytes);
    header.biCompression = BI_RGB;
    DibDecoder decoder;
    if (!dib_decoder_open_parts(&header, sizeof header, static_cast<const BYTE*>(section.dsBm.bmBits),
                                std::size_t(pixel_bytes), &decoder))
        return nullptr;
    HBITMAP scaled = scale_dib(decoder, section.dsBm.bmWidth, int(rows), width, height, scratch);
    HBITMAP packed = scaled ? dib24_copy(scaled) : nullptr;
    if (scaled) DeleteObject(scaled);
    return packed;
}

DecodedPicture decode(const DecodeWish& wish, PluginList* plugins, PictureScratch* scratch) {
    DecodedPicture decoded{};
    decoded.wish = wish;
    // A path of MAX_PATH units or more is read through its \\?\ form.
    const std::vector<WCHAR> file = long_path_form(wish.path.c_str());
    decoded.refusal = ThumbnailRefusal::Unreadable;
    if (file.empty()) return decoded;
    const int side = box_side(wish, wish.known_width, wish.known_height);
    decoded.made = make_fitted_picture(file.data(), side, side, &decoded.result, plugins, scratch, wish.upright,
                                       &decoded.refusal);
    picture_scratch_trim(scratch);
    if (!decoded.made || !decoded.result.bitmap || side == 0) return decoded;
    // A size not known (or not the picture's any more) left the picture
    // fitted to the wrong side: larger, it is scaled down from what was
    // decoded; smaller, decoded again.
    const LONG width = decoded.result.width < 0 ? -decoded.result.width : decoded.result.width;
    const LONG height = decoded.result.height < 0 ? -decoded.result.height : decoded.result.height;
    const FittedSize fitted = fitted_size(int(width), int(height), wish.box_width, wish.box_height);
    const SIZE made = bitmap_size(decoded.result.bitmap);
    if (made.cx == fitted.width && made.cy == fitted.height) return decoded;
    if (made.cx >= fitted.width && made.cy >= fitted.height) {
        if (HBITMAP scaled = scaled_bitmap(decoded.result.bitmap, fitted.width, fitted.height, scratch)) {
            DeleteObject(decoded.result.bitmap);
            decoded.result.bitmap = scaled;
        }
        picture_scratch_trim(scratch);
        return decoded;
    }
    if (wish.known_width == int(width) && wish.known_height == int(height)) return decoded;
    DecodeWish known = wish;
    known.known_width = int(width);
    known.known_height = int(height);
    decoded_picture_free(&decoded);
    return decode(known, plugins, scratch);
}

DWORD WINAPI decoder_thread(void* parameter) {
    auto* decoder = static_cast<PictureDecoder*>(parameter);
    PictureScratch scratch{};
    scratch.stop = &decoder->give_up;
    // A full-size block is given back after its picture rather than kept.
    scratch.kept_most = std::size_t(16) << 20;
    plugins_hold(decoder->plugins);
    for (;;) {
        DecodeWish wish;
        {
            Locked locked(decoder);
            if (decoder->closing) break;
            decoder->in_hand = {};
            if (decoder->wishes.empty()) {
                LeaveCriticalSection(&decoder->lock);
                WaitForSingleObject(decoder->wake, INFINITE);
                EnterCriticalSection(&decoder->lock);
                continue;
            }
            wish = decoder->wishes.front();
            decoder->wishes.erase(decoder->wishes.begin());
            decoder->in_hand = wish;
            decoder->give_up = 0;
        }
        DecodedPicture decoded = decode(wish, decoder->plugins, &scratch);
        Locked locked(decoder);
        decoder->in_hand = {};
        const bool wanted = !decoder->closing && !decoder->give_up &&
                            !(!decoded.made && decoded.refusal == ThumbnailRefusal::Stopped);
        if (!wanted) {
            decoded_picture_free(&decoded);
            continue;
        }
        decoder->done.push_back(decoded);
        // Told under the lock: once the window has closed the decoder, no
        // notice is posted for a window that is gone.
        PostMessageA(decoder->window, decoder->message, 0, 0);
    }
    picture_scratch_free(&scratch);
    picture_loader_end_thread();
    plugins_let_go(decoder->plugins);
    release(decoder);
    return 0;
}

}  // namespace

PictureDecoder* picture_decoder_start(HWND window, UINT message, PluginList* plugins) {
    auto* decoder = new (std::nothrow) PictureDecoder{};
    if (!decoder) return nullptr;
    InitializeCriticalSection(&decoder->lock);
    decoder->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    decoder->window = window;
    decoder->message = message;
    decoder->plugins = plugins;
    plugins_retain(plugins);
    decoder->references = 2;
    HANDLE thread = decoder->wake ? CreateThread(nullptr, 0, decoder_thread, decoder, 0, nullptr) : nullptr;
    if (!thread) {
        decoder->references = 1;
        release(decoder);
        return nullptr;
    }
    CloseHandle(thread);
    return decoder;
}

void picture_decoder_want(PictureDecoder* decoder, const std::vector<DecodeWish>& wishes) {
    if (!decoder) return;
    Locked locked(decoder);
    decoder->wishes.clear();
    bool in_hand_wished = false;
    for (const DecodeWish& wish : wishes) {
        if (!decoder->in_hand.path.empty() && same_wish(wish, decoder->in_hand)) {
            in_hand_wished = true;
            continue;
        }
        decoder->wishes.push_back(wish);
    }
    if (!decoder->in_hand.path.empty() && !in_hand_wished) decoder->give_up = 1;
    SetEvent(decoder->wake);
}

std::vector<DecodedPicture> picture_decoder_take(PictureDecoder* decoder) {
    std::vector<DecodedPicture> taken;
    if (!decoder) return taken;
    Locked locked(decoder);
    taken.swap(decoder->done);
    return taken;
}

void picture_decoder_stop(PictureDecoder* decoder) {
    if (!decoder) return;
    {
        Locked locked(decoder);
        decoder->closing = 1;
        decoder->wishes.clear();
        decoder->give_up = 1;
        SetEvent(decoder->wake);
    }
    release(decoder);
}

void decoded_picture_free(DecodedPicture* decoded) {
    if (decoded->result.bitmap) DeleteObject(decoded->result.bitmap);
    decoded->result.bitmap = nullptr;
}
