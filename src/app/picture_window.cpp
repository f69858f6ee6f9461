#include "app/picture_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/picture_decoder.h"
#include "app/picture_zoom.h"
#include "app/resource_ids.h"
#include "pictures/susie_host.h"
#include "settings/settings.h"
#include "shell/code_page_text.h"
#include "view/view_picture_steps.h"

namespace {

constexpr COLORREF kBackground = RGB(40, 40, 40);
constexpr COLORREF kFullScreenBackground = RGB(0, 0, 0);
constexpr UINT_PTR kHideCursorTimer = 1;
constexpr UINT kHideCursorAfter = 1500;  // milliseconds of stillness
constexpr int kArrowPan = 48;            // drawn pixels an arrow key pans by
constexpr int kRowsABlit = 64;           // the most a 1:1 picture is drawn by at once
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL;

// A decode the window keeps: the shown picture's, and its neighbours' ahead.
struct KeptPicture {
    DecodedPicture decoded;
    int full_size() const { return decoded.wish.box_width == 0; }
};

// What the view said of a picture: its path, place and known size.
struct PictureRef {
    std::wstring path;
    int place = 0;
    int count = 0;
    int width = 0;
    int height = 0;
};

struct PictureWindowState {
    PictureDecoder* decoder = nullptr;
    PictureZoom zoom = zoom_new();
    // The picture asked for, and the neighbours ahead of it.
    PictureRef target;
    PictureRef next;
    PictureRef previous;
    // The picture drawn, which stays until the target's decode arrives,
    // and its place in the title.
    std::wstring shown_path;
    int shown_place = 0;
    int shown_count = 0;
    int shown_failed = 0;     // the shown path could not be read: the failure text
    // The target's thumbnail, scaled up in its place until its decode
    // arrives (shown_path is then the target's); null when none is shown.
    HBITMAP placeholder = nullptr;
    int direction = 0;        // the last step: 1 forwards, -1 back, 0 a picture opened directly
    std::vector<KeptPicture> kept;
    int sized_once = 0;       // the window has been sized to a picture
    // The window's monitor as last asked; 0: to be asked again.
    int monitor_known = 0;
    RECT monitor_whole{};
    RECT monitor_work{};
    // What the title and the scroll bars were last set to: setting them
    // again to the same costs a round of window-manager and frame messages.
    std::wstring title;
    int bars_set = 0;
    int bars[2][4] = {};      // each bar's shown length, page, origin and full screen
    int in_size = 0;          // a scroll bar change is resizing the client
    // Full screen, and what to return to.
    int full_screen = 0;
    WINDOWPLACEMENT restore{};
    int cursor_hidden = 0;
    POINT last_pointer{-1, -1};
    // A drag that pans.
    int dragging = 0;
    POINT drag_from{};
    POINT drag_origin{};
};

PictureWindowState* state_of(HWND window) {
    return reinterpret_cast<PictureWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

int RegisterPictureWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = PictureWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // Painted whole each time: no background of the class's own to flash.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = kPictureWindowClass;
    return RegisterClassExA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The window's monitor, whole or its work area. Asking the system costs a
// fraction of a millisecond, and a step asks several times: it is asked
// once, and again after the window moves or the displays or the work area
// change.
RECT monitor_rect(HWND window, PictureWindowState& state, int whole) {
    if (!state.monitor_known) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (monitor && GetMonitorInfoA(monitor, &info)) {
            state.monitor_whole = info.rcMonitor;
            state.monitor_work = info.rcWork;
        } else {
            state.monitor_whole = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            state.monitor_work = state.monitor_whole;
        }
        state.monitor_known = 1;
    }
    return whole ? state.monitor_whole : state.monitor_work;
}

// The frame around a client of the window's style, without scroll bars.
RECT frame_extra() {
    RECT extra{0, 0, 0, 0};
    AdjustWindowRectEx(&extra, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return extra;
}

// The largest client the window can have: the work area less its frame, or
// the whole monitor in full screen. The fitted decodes are made for it.
SIZE largest_client(HWND window, PictureWindowState& state) {
    const RECT area = monitor_rect(window, state, state.full_screen);
    if (state.full_screen) return SIZE{area.right - area.left, area.bottom - area.top};
    const RECT extra = frame_extra();
    return SIZE{std::max<LONG>(1, (area.right - area.left) - (extra.right - extra.left)),
                std::max<LONG>(1, (area.bottom - area.top) - (extra.bottom - extra.top))};
}

KeptPicture* kept_of(PictureWindowState& state, const std::wstring& path, int full_size) {
    for (KeptPicture& kept : state.kept)
        if (kept.decoded.wish.path == path && kept.full_size() == full_size) return &kept;
    return nullptr;
}

// The fitted decode of path made for the box the window fits to now.
KeptPicture* fitted_of(HWND window, PictureWindowState& state, const std::wstring& path) {
    KeptPicture* kept = kept_of(state, path, 0);
    if (!kept) return nullptr;
    const SIZE box = largest_client(window, state);
    if (kept->decoded.wish.box_width != box.cx || kept->decoded.wish.box_height != box.cy) return nullptr;
    return kept;
}

SIZE bitmap_size(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight};
}

LONG magnitude(LONG value) { return value < 0 ? -value : value; }

// The bitmap to draw for the shown picture: the full-size one once made,
// else the fitted one; null for none.
HBITMAP shown_bitmap(PictureWindowState& state) {
    if (state.shown_failed || state.shown_path.empty()) return nullptr;
    if (KeptPicture* full = kept_of(state, state.shown_path, 1); full && full->decoded.result.bitmap)
        return full->decoded.result.bitmap;
    for (KeptPicture& kept : state.kept)
        if (kept.decoded.wish.path == state.shown_path && !kept.full_size() && kept.decoded.result.bitmap)
            return kept.decoded.result.bitmap;
    return nullptr;
}

// At most three pictures are kept: the target's (its full-size one in
// place of its fitted one once made) and the two neighbours' fitted ones,
// which the loader makes at 24 bits.
// Anything else goes, the picture drawn last among it only once the target
// replaces it.
void trim_kept(PictureWindowState& state) {
    const bool full_made = [&] {
        KeptPicture* full = kept_of(state, state.target.path, 1);
        return full && full->decoded.result.bitmap;
    }();
    auto wanted = [&](const KeptPicture& kept) {
        const std::wstring& path = kept.decoded.wish.path;
        if (path == state.shown_path && path != state.target.path) return true;  // still drawn
        if (path == state.target.path) return kept.full_size() || !full_made;
        return !kept.full_size() && (path == state.next.path || path == state.previous.path);
    };
    for (auto it = state.kept.begin(); it != state.kept.end();) {
        if (wanted(*it)) {
            ++it;
            continue;
        }
        decoded_picture_free(&it->decoded);
        it = state.kept.erase(it);
    }
}

void free_placeholder(PictureWindowState& state) {
    if (state.placeholder) DeleteObject(state.placeholder);
    state.placeholder = nullptr;
}

void free_kept(PictureWindowState& state) {
    for (KeptPicture& kept : state.kept) decoded_picture_free(&kept.decoded);
    state.kept.clear();
}

DecodeWish wish_for(HWND window, PictureWindowState& state, const PictureRef& ref, int full_size) {
    DecodeWish wish;
    wish.path = ref.path;
    wish.upright = settings.picture.Orientation != 0;
    if (!full_size) {
        const SIZE box = largest_client(window, state);
        wish.box_width = box.cx;
        wish.box_height = box.cy;
        wish.known_width = ref.width;
        wish.known_height = ref.height;
    }
    return wish;
}

// A full-size picture costs its pixels twice while it is made (the
// loader's block and the bitmap): beyond this the fitted one is enlarged
// instead, so a 32-bit process keeps room for everything else.
constexpr std::uint64_t kFullSizeBytesMost = sizeof(void*) == 4 ? std::uint64_t(256) << 20 : std::uint64_t(1) << 30;

// The shown picture is drawn larger than its fitted decode.
bool needs_full_size(HWND window, PictureWindowState& state) {
    if (state.zoom.fitted || state.shown_failed || state.shown_path != state.target.path) return false;
    if (std::uint64_t(state.zoom.picture_width) * std::uint64_t(state.zoom.picture_height) * 4 > kFullSizeBytesMost)
        return false;
    KeptPicture* fitted = fitted_of(window, state, state.target.path);
    if (!fitted || !fitted->decoded.result.bitmap) return false;
    const SIZE made = bitmap_size(fitted->decoded.result.bitmap);
    return state.zoom.shown_width > made.cx || state.zoom.shown_height > made.cy;
}

// Tells the thread what to make, most needed first: the target, its full
// size when zoomed past the fit, then the neighbours in the direction of
// travel.
void UpdateWishes(HWND window, PictureWindowState& state) {
    std::vector<DecodeWish> wishes;
    auto wish_fitted = [&](const PictureRef& ref) {
        if (!ref.path.empty() && !fitted_of(window, state, ref.path)) wishes.push_back(wish_for(window, state, ref, 0));
    };
    if (!state.target.path.empty() && !(state.target.path == state.shown_path && kept_of(state, state.target.path, 1)))
        wish_fitted(state.target);
    if (needs_full_size(window, state) && !kept_of(state, state.target.path, 1))
        wishes.push_back(wish_for(window, state, state.target, 1));
    if (state.direction < 0) {
        wish_fitted(state.previous);
        wish_fitted(state.next);
    } else {
        wish_fitted(state.next);
        wish_fitted(state.previous);
    }
    picture_decoder_want(state.decoder, wishes);
}

// thumbnail: when given, receives a copy of the item's thumbnail (the
// caller's), or null.
PictureRef ask_view(const WCHAR* from, int step, int make_current, int* found, HBITMAP* thumbnail = nullptr) {
    PictureRef ref;
    *found = 0;
    if (thumbnail) *thumbnail = nullptr;
    if (!frame.viewWindow) return ref;
    auto request = std::make_unique<PictureStepRequest>();
    request->from = from;
    request->step = step;
    request->make_current = make_current;
    request->want_thumbnail = thumbnail != nullptr;
    if (!SendMessageA(frame.viewWindow, UM_PICTURESTEP, 0, reinterpret_cast<LPARAM>(request.get()))) return ref;
    *found = 1;
    if (thumbnail) *thumbnail = request->thumbnail;
    ref.path = request->path;
    ref.place = request->place;
    ref.count = request->count;
    ref.width = request->width;
    ref.height = request->height;
    return ref;
}

void UpdateTitle(HWND window, PictureWindowState& state) {
    const std::wstring& path = state.shown_path;
    const std::size_t separator = path.find_last_of(L"\\/");
    std::wstring title = separator == std::wstring::npos ? path : path.substr(separator + 1);
    WCHAR part[96];
    if (state.shown_count > 0) {
        std::swprintf(part, sizeof part / sizeof *part, L"  %d / %d", state.shown_place, state.shown_count);
        title += part;
    }
    if (!state.shown_failed && state.zoom.picture_width > 0) {
        std::swprintf(part, sizeof part / sizeof *part, L"  %d x %d  %d%%", state.zoom.picture_width,
                      state.zoom.picture_height, zoom_percent(state.zoom));
        title += part;
    }
    if (title == state.title) return;
    state.title = title;
    set_window_text_exact(window, title.c_str());
}

// The scroll bars say where the client is on a picture larger than it.
void UpdateScrollBars(HWND window, PictureWindowState& state) {
    if (state.in_size) return;
    state.in_size = 1;
    // Showing or hiding a bar changes the client: measured again until it holds.
    for (int round = 0; round < 3; ++round) {
        RECT client{};
        GetClientRect(window, &client);
        zoom_set_client(&state.zoom, client.right, client.bottom);
        const PictureZoom& zoom = state.zoom;
        const bool full_screen = state.full_screen != 0;
        auto set_bar = [&](int bar, int shown, int page, int origin) {
            int* last = state.bars[bar == SB_HORZ ? 0 : 1];
            if (state.bars_set && last[0] == shown && last[1] == page && last[2] == origin &&
                last[3] == int(full_screen))
                return;
            last[0] = shown;
            last[1] = page;
            last[2] = origin;
            last[3] = int(full_screen);
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = full_screen || shown <= page ? 0 : shown - 1;
            info.nPage = full_screen || shown <= page ? 1 : UINT(page);
            info.nPos = std::max(origin, 0);
            SetScrollInfo(window, bar, &info, TRUE);
        };
        set_bar(SB_HORZ, zoom.shown_width, zoom.client_width, zoom.origin_x);
        set_bar(SB_VERT, zoom.shown_height, zoom.client_height, zoom.origin_y);
        state.bars_set = 1;
        RECT after{};
        GetClientRect(window, &after);
        if (after.right == client.right && after.bottom == client.bottom) break;
    }
    state.in_size = 0;
}

void Redraw(HWND window, PictureWindowState& state) {
    UpdateScrollBars(window, state);
    InvalidateRect(window, nullptr, FALSE);
}

// Sizes the window to the picture as shown, within the work area, keeping
// its top-left corner where it can.
void SizeToPicture(HWND window, PictureWindowState& state) {
    if (state.full_screen || IsZoomed(window) || IsIconic(window)) return;
    const RECT work = monitor_rect(window, state, 0);
    const SIZE largest = largest_client(window, state);
    PictureZoom wanted = state.zoom;
    zoom_set_client(&wanted, largest.cx, largest.cy);
    const int client_width = std::clamp(wanted.shown_width, 1, int(largest.cx));
    const int client_height = std::clamp(wanted.shown_height, 1, int(largest.cy));
    RECT outer{0, 0, client_width, client_height};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    RECT place{};
    GetWindowRect(window, &place);
    const int left = std::clamp(int(place.left), int(work.left), std::max(int(work.left), int(work.right) - width));
    const int top = std::clamp(int(place.top), int(work.top), std::max(int(work.top), int(work.bottom) - height));
    // Stepping between pictures of one size moves nothing: no round of
    // sizing messages for it.
    if (place.left == left && place.top == top && place.right - place.left == width && place.bottom - place.top == height)
        return;
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The target's decode is here (or it is known to fail): it becomes the
// picture drawn, under its own title.
void ShowTarget(HWND window, PictureWindowState& state, const DecodedPicture& decoded) {
    // The thumbnail in its place was already shown at the picture's size:
    // the decode replaces it where the user has panned to.
    const bool placeholder_shown = state.placeholder && state.shown_path == state.target.path;
    free_placeholder(state);
    state.shown_path = state.target.path;
    state.shown_place = state.target.place;
    state.shown_count = state.target.count;
    state.shown_failed = !decoded.made || !decoded.result.bitmap;
    if (!state.shown_failed) {
        const int width = int(magnitude(decoded.result.width)), height = int(magnitude(decoded.result.height));
        // The view learns sizes late: what the decode found is kept for
        // the next fit of this picture.
        state.target.width = width;
        state.target.height = height;
        RECT client{};
        GetClientRect(window, &client);
        zoom_set_client(&state.zoom, client.right, client.bottom);
        if (!placeholder_shown || state.zoom.picture_width != width || state.zoom.picture_height != height)
            zoom_set_picture(&state.zoom, width, height);
        if (!state.sized_once || state.zoom.fitted) SizeToPicture(window, state);
        state.sized_once = 1;
    } else {
        zoom_set_picture(&state.zoom, 0, 0);
    }
    UpdateTitle(window, state);
    Redraw(window, state);
}

// The target is not decoded yet: its thumbnail, scaled up to the picture's
// size, shows under its own title until the decode arrives. Without one the
// picture shown before stays, under its own title.
void ShowPlaceholder(HWND window, PictureWindowState& state) {
    if (state.target.width <= 0 || state.target.height <= 0) return;
    int found = 0;
    HBITMAP thumbnail = nullptr;
    ask_view(state.target.path.c_str(), STEP_THIS, 0, &found, &thumbnail);
    if (!thumbnail) return;
    free_placeholder(state);
    state.placeholder = thumbnail;
    state.shown_path = state.target.path;
    state.shown_place = state.target.place;
    state.shown_count = state.target.count;
    state.shown_failed = 0;
    RECT client{};
    GetClientRect(window, &client);
    zoom_set_client(&state.zoom, client.right, client.bottom);
    zoom_set_picture(&state.zoom, state.target.width, state.target.height);
    if (!state.sized_once || state.zoom.fitted) SizeToPicture(window, state);
    state.sized_once = 1;
    UpdateTitle(window, state);
    Redraw(window, state);
}

void StepTo(HWND window, PictureWindowState& state, int step);

// The target has changed: drawn at once when prepared, else its thumbnail
// until its decode arrives; the neighbours are asked for and prepared
// after it.
void TargetChanged(HWND window, PictureWindowState& state) {
    int found = 0;
    state.next = ask_view(state.target.path.c_str(), STEP_NEXT, 0, &found);
    state.previous = ask_view(state.target.path.c_str(), STEP_PREVIOUS, 0, &found);
    if (state.shown_path != state.target.path) free_placeholder(state);
    trim_kept(state);
    if (KeptPicture* kept = fitted_of(window, state, state.target.path)) {
        const DecodedPicture decoded = kept->decoded;
        if (!decoded.made && decoded.refusal == ThumbnailRefusal::NotAPicture && state.direction != 0) {
            StepTo(window, state, state.direction > 0 ? STEP_NEXT : STEP_PREVIOUS);
            return;
        }
        ShowTarget(window, state, decoded);
        trim_kept(state);
    } else {
        // The thumbnail shows while the decode runs; the picture drawn
        // before goes then.
        ShowPlaceholder(window, state);
        trim_kept(state);
    }
    UpdateWishes(window, state);
}

// Steps through the view's pictures; the view's current item follows.
void StepTo(HWND window, PictureWindowState& state, int step) {
    int found = 0;
    PictureRef ref = ask_view(state.target.path.c_str(), step, 0, &found);
    if (!found) {
        // Nothing further, after passing over files that were no pictures:
        // the picture shown is the target again, and the grid's item.
        if (state.target.path != state.shown_path && !state.shown_path.empty()) {
            ref = ask_view(state.shown_path.c_str(), STEP_THIS, 1, &found);
            state.target = found && ref.path == state.shown_path ? ref : PictureRef{state.shown_path};
            state.direction = 0;
            TargetChanged(window, state);
        } else if (KeptPicture* kept = fitted_of(window, state, state.target.path); kept && state.placeholder) {
            // Its thumbnail showed in its place, but it was no picture
            // after all: it says so, and nothing is left to step onto.
            const DecodedPicture decoded = kept->decoded;
            ShowTarget(window, state, decoded);
        }
        return;
    }
    if (ref.path == state.target.path) return;
    state.direction = step == STEP_NEXT || step == STEP_FIRST ? 1 : -1;
    // From the first or the last, the ones after (or before) it come next.
    if (step == STEP_FIRST) state.direction = 1;
    if (step == STEP_LAST) state.direction = -1;
    state.target = ref;
    // A picture not prepared is decoded from now on, while the grid moves
    // to it and what is no longer wanted is freed: a jump waits for its
    // decode alone. (The decode in hand is then one picture more than the
    // three kept, for a moment.)
    if (!fitted_of(window, state, ref.path)) picture_decoder_want(state.decoder, {wish_for(window, state, ref, 0)});
    ask_view(ref.path.c_str(), STEP_THIS, 1, &found);
    TargetChanged(window, state);
}

void OnDecoded(HWND window, PictureWindowState& state) {
    std::vector<DecodedPicture> done = picture_decoder_take(state.decoder);
    int pass_over = 0;
    for (DecodedPicture& decoded : done) {
        const std::wstring& path = decoded.wish.path;
        const bool full_size = decoded.wish.box_width == 0;
        const bool wanted = path == state.target.path || (!full_size && (path == state.next.path || path == state.previous.path));
        if (!wanted || kept_of(state, path, full_size)) {
            decoded_picture_free(&decoded);
            continue;
        }
        state.kept.push_back(KeptPicture{decoded});
        if (path != state.target.path) continue;
        if (full_size) {
            trim_kept(state);
            InvalidateRect(window, nullptr, FALSE);
            continue;
        }
        if (!decoded.made && decoded.refusal == ThumbnailRefusal::NotAPicture && state.direction != 0) {
            // Not a picture after all: passed over in the direction of
            // travel, once every decode here is kept or freed.
            pass_over = 1;
            continue;
        }
        ShowTarget(window, state, decoded);
        trim_kept(state);
    }
    if (pass_over) {
        StepTo(window, state, state.direction > 0 ? STEP_NEXT : STEP_PREVIOUS);
        return;
    }
    UpdateWishes(window, state);
}

// Draws the part of the bitmap that falls in the client.
void DrawPicture(HDC dc, HBITMAP bitmap, const PictureZoom& zoom, const RECT& client) {
    const SIZE source = bitmap_size(bitmap);
    if (source.cx <= 0 || source.cy <= 0 || zoom.shown_width <= 0 || zoom.shown_height <= 0) return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    const double per_x = double(zoom.shown_width) / source.cx, per_y = double(zoom.shown_height) / source.cy;
    // The drawn picture's part inside the client, in drawn pixels, widened
    // to whole source pixels.
    const int left = std::max(0, zoom.origin_x), top = std::max(0, zoom.origin_y);
    const int right = std::min(zoom.shown_width, zoom.origin_x + int(client.right));
    const int bottom = std::min(zoom.shown_height, zoom.origin_y + int(client.bottom));
    if (right > left && bottom > top) {
        if (source.cx == zoom.shown_width && source.cy == zoom.shown_height) {
            // In bands of rows: a display driver may turn a 24-bit picture
            // into the screen's format through memory the size of the blit
            // (Wine's keeps it), which would cost a fourth kept picture.
            for (int band = top; band < bottom; band += kRowsABlit) {
                const int rows = std::min(kRowsABlit, bottom - band);
                BitBlt(dc, left - zoom.origin_x, band - zoom.origin_y, right - left, rows, memory, left, band, SRCCOPY);
            }
        } else {
            const int sx0 = std::clamp(int(left / per_x), 0, int(source.cx) - 1);
            const int sy0 = std::clamp(int(top / per_y), 0, int(source.cy) - 1);
            const int sx1 = std::clamp(int(std::ceil(right / per_x)), sx0 + 1, int(source.cx));
            const int sy1 = std::clamp(int(std::ceil(bottom / per_y)), sy0 + 1, int(source.cy));
            const int dx0 = int(std::floor(sx0 * per_x + 0.5)) - zoom.origin_x;
            const int dy0 = int(std::floor(sy0 * per_y + 0.5)) - zoom.origin_y;
            const int dx1 = int(std::floor(sx1 * per_x + 0.5)) - zoom.origin_x;
            const int dy1 = int(std::floor(sy1 * per_y + 0.5)) - zoom.origin_y;
            // Enlarged, pixels stay square; reduced, they are averaged.
            const bool enlarged = per_x > 1.0 || per_y > 1.0;
            SetStretchBltMode(dc, enlarged ? COLORONCOLOR : HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
            StretchBlt(dc, dx0, dy0, dx1 - dx0, dy1 - dy0, memory, sx0, sy0, sx1 - sx0, sy1 - sy0, SRCCOPY);
        }
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

// The background is filled around the picture, never under it: nothing
// shows through it for a moment, and no off-screen copy of the client is
// made for each paint.
void Paint(HWND window, PictureWindowState* state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    const COLORREF background = state && state->full_screen ? kFullScreenBackground : kBackground;
    HBITMAP bitmap = nullptr;
    if (state) {
        bitmap = shown_bitmap(*state);
        if (!bitmap && state->placeholder && state->shown_path == state->target.path) bitmap = state->placeholder;
    }
    // Without a saved state to return to, nothing is left out of the fill.
    const int saved = SaveDC(dc);
    if (bitmap && saved) {
        const PictureZoom& zoom = state->zoom;
        const RECT picture{std::max(0, -zoom.origin_x), std::max(0, -zoom.origin_y),
                           std::min(int(client.right), zoom.shown_width - zoom.origin_x),
                           std::min(int(client.bottom), zoom.shown_height - zoom.origin_y)};
        if (picture.right > picture.left && picture.bottom > picture.top)
            ExcludeClipRect(dc, picture.left, picture.top, picture.right, picture.bottom);
    }
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &client, brush ? brush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (brush) DeleteObject(brush);
    if (saved) RestoreDC(dc, saved);
    if (bitmap) {
        DrawPicture(dc, bitmap, state->zoom, client);
    } else if (state && state->shown_failed) {
        char text[512];
        const int length = LoadStringA(frame.instance, IDS_PICTURE_FAILED, text, sizeof text);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        if (length > 0) TextOutA(dc, 0, 0, text, length);
    }
    EndPaint(window, &paint);
}

void SetFullScreen(HWND window, PictureWindowState& state, int on) {
    if (state.full_screen == on) return;
    if (on) {
        state.restore.length = sizeof state.restore;
        GetWindowPlacement(window, &state.restore);
        const RECT whole = monitor_rect(window, state, 1);
        state.full_screen = 1;
        SetWindowLongPtrA(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        SetWindowPos(window, HWND_TOP, whole.left, whole.top, whole.right - whole.left, whole.bottom - whole.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        SetTimer(window, kHideCursorTimer, kHideCursorAfter, nullptr);
    } else {
        state.full_screen = 0;
        KillTimer(window, kHideCursorTimer);
        state.cursor_hidden = 0;
        SetWindowLongPtrA(window, GWL_STYLE, kWindowStyle | WS_VISIBLE);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        SetWindowPlacement(window, &state.restore);
    }
    if (state.zoom.fitted) zoom_fit(&state.zoom);
    Redraw(window, state);
    UpdateWishes(window, state);
    UpdateTitle(window, state);
}

void Zoomed(HWND window, PictureWindowState& state) {
    Redraw(window, state);
    UpdateTitle(window, state);
    UpdateWishes(window, state);
}

void Pan(HWND window, PictureWindowState& state, int dx, int dy) {
    pan_by(&state.zoom, dx, dy);
    Redraw(window, state);
}

void OnKeyDown(HWND window, PictureWindowState& state, WPARAM key) {
    const bool fits_across_client = fits_across(state.zoom) != 0;
    switch (key) {
    case VK_ESCAPE:
        if (state.full_screen) {
            SetFullScreen(window, state, 0);
            return;
        }
        DestroyWindow(window);
        return;
    case VK_RETURN:
    case VK_F11:
        SetFullScreen(window, state, !state.full_screen);
        return;
    case VK_NEXT:
    case VK_SPACE:
        StepTo(window, state, STEP_NEXT);
        return;
    case VK_PRIOR:
    case VK_BACK:
        StepTo(window, state, STEP_PREVIOUS);
        return;
    case VK_HOME:
        StepTo(window, state, STEP_FIRST);
        return;
    case VK_END:
        StepTo(window, state, STEP_LAST);
        return;
    case VK_RIGHT:
        if (fits_across_client) StepTo(window, state, STEP_NEXT);
        else Pan(window, state, kArrowPan, 0);
        return;
    case VK_LEFT:
        if (fits_across_client) StepTo(window, state, STEP_PREVIOUS);
        else Pan(window, state, -kArrowPan, 0);
        return;
    case VK_DOWN:
        Pan(window, state, 0, kArrowPan);
        return;
    case VK_UP:
        Pan(window, state, 0, -kArrowPan);
        return;
    }
}

// Zoom keys come as characters, whatever keyboard or pad typed them.
void OnChar(HWND window, PictureWindowState& state, WPARAM character) {
    const int centre_x = state.zoom.client_width / 2, centre_y = state.zoom.client_height / 2;
    switch (character) {
    case '+':
        zoom_step(&state.zoom, 1, centre_x, centre_y);
        break;
    case '-':
        zoom_step(&state.zoom, -1, centre_x, centre_y);
        break;
    case '*':
        zoom_toggle_actual_size(&state.zoom);
        break;
    case '0':
        zoom_fit(&state.zoom);
        break;
    default:
        return;
    }
    Zoomed(window, state);
}

void OnMouseWheel(HWND window, PictureWindowState& state, WPARAM wparam, LPARAM lparam) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
    if (delta == 0) return;
    if (GET_KEYSTATE_WPARAM(wparam) & MK_CONTROL) {
        POINT pointer{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(window, &pointer);
        zoom_step(&state.zoom, delta > 0 ? 1 : -1, pointer.x, pointer.y);
        Zoomed(window, state);
        return;
    }
    StepTo(window, state, delta < 0 ? STEP_NEXT : STEP_PREVIOUS);
}

void OnScroll(HWND window, PictureWindowState& state, int bar, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(window, bar, &info)) return;
    const int page = bar == SB_HORZ ? state.zoom.client_width : state.zoom.client_height;
    int origin = bar == SB_HORZ ? state.zoom.origin_x : state.zoom.origin_y;
    switch (request) {
    case SB_LINEUP: origin -= kArrowPan; break;
    case SB_LINEDOWN: origin += kArrowPan; break;
    case SB_PAGEUP: origin -= page; break;
    case SB_PAGEDOWN: origin += page; break;
    case SB_TOP: origin = 0; break;
    case SB_BOTTOM: origin = INT32_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: origin = info.nTrackPos; break;
    default: return;
    }
    if (bar == SB_HORZ) pan_to(&state.zoom, origin, state.zoom.origin_y);
    else pan_to(&state.zoom, state.zoom.origin_x, origin);
    Redraw(window, state);
}

void OnMouseMove(HWND window, PictureWindowState& state, LPARAM lparam) {
    const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    if (state.dragging) {
        pan_to(&state.zoom, state.drag_origin.x - (at.x - state.drag_from.x),
               state.drag_origin.y - (at.y - state.drag_from.y));
        Redraw(window, state);
    }
    // The system repeats a move without moving: only a real one shows the cursor.
    if (at.x == state.last_pointer.x && at.y == state.last_pointer.y) return;
    state.last_pointer = at;
    if (!state.full_screen) return;
    if (state.cursor_hidden) {
        state.cursor_hidden = 0;
        SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    }
    SetTimer(window, kHideCursorTimer, kHideCursorAfter, nullptr);
}

void OnDestroy(HWND window) {
    PictureWindowState* state = state_of(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (state) {
        // Not waited for: a decode inside a plug-in may never return.
        picture_decoder_stop(state->decoder);
        free_kept(*state);
        free_placeholder(*state);
        delete state;
    }
    // A handle kept after its window is gone may name a later window.
    if (frame.pictureWindow == window) frame.pictureWindow = nullptr;
}

}  // namespace

void LoadPictureIntoWindow(HWND window, const WCHAR* path) {
    PictureWindowState* state = state_of(window);
    if (!state || !path) return;
    int found = 0;
    // The view's item of that path becomes current; its place goes in the title.
    PictureRef ref = ask_view(path, STEP_THIS, 1, &found);
    if (!found || ref.path != path) ref = PictureRef{path};
    state->direction = 0;
    const bool same = ref.path == state->target.path;
    state->target = ref;
    if (same) {
        // Asked for again: read again, the file may have changed.
        for (auto it = state->kept.begin(); it != state->kept.end();)
            if (it->decoded.wish.path == ref.path) {
                decoded_picture_free(&it->decoded);
                it = state->kept.erase(it);
            } else {
                ++it;
            }
        state->shown_path.clear();
    }
    TargetChanged(window, *state);
}

void ShowPictureWindow(HWND view, const WCHAR* path) {
    if (!IsWindow(frame.pictureWindow)) {
        frame.pictureWindow = nullptr;
        if (!RegisterPictureWindowClass(frame.instance)) return;
        HWND window = CreateWindowExA(0, kPictureWindowClass, "pictwindow", kWindowStyle, 0, 0, 100, 100, nullptr,
                                      nullptr, frame.instance, nullptr);
        if (!window) return;
        frame.pictureWindow = window;
        RECT corner{};
        GetWindowRect(view, &corner);
        SetWindowPos(window, nullptr, corner.left, corner.top, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOSIZE);
    }
    LoadPictureIntoWindow(frame.pictureWindow, path);
}

int PictureWindowPictureSize(HWND window, int* width, int* height) {
    PictureWindowState* state = IsWindow(window) ? state_of(window) : nullptr;
    if (!state || !shown_bitmap(*state)) return 0;
    *width = state->zoom.picture_width;
    *height = state->zoom.picture_height;
    return 1;
}

int PictureWindowShowsThumbnail(HWND window) {
    PictureWindowState* state = IsWindow(window) ? state_of(window) : nullptr;
    return state && state->placeholder && state->shown_path == state->target.path && !shown_bitmap(*state);
}

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    PictureWindowState* state = state_of(window);
    switch (message) {
    case WM_CREATE: {
        auto* made = new (std::nothrow) PictureWindowState{};
        if (!made) return -1;
        made->decoder = picture_decoder_start(window, UM_PICTUREDECODED, settings.susie.Use == 1 ? plugin_list : nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
        return 0;
    }
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(window, state);
        return 0;
    }
    if (!state) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_MOVE:
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DPICHANGED:
        state->monitor_known = 0;
        break;
    case WM_SIZE:
        state->monitor_known = 0;
        if (!state->in_size) Redraw(window, *state);
        if (state->zoom.fitted) UpdateTitle(window, *state);
        return 0;
    case UM_PICTUREDECODED:
        OnDecoded(window, *state);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(window, *state, wparam);
        return 0;
    case WM_CHAR:
        OnChar(window, *state, wparam);
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(window, *state, wparam, lparam);
        return 0;
    case WM_HSCROLL:
        OnScroll(window, *state, SB_HORZ, LOWORD(wparam));
        return 0;
    case WM_VSCROLL:
        OnScroll(window, *state, SB_VERT, LOWORD(wparam));
        return 0;
    case WM_LBUTTONDOWN:
        if (!fits_across(state->zoom) || !fits_down(state->zoom)) {
            state->dragging = 1;
            state->drag_from = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            state->drag_origin = POINT{state->zoom.origin_x, state->zoom.origin_y};
            SetCapture(window);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (state->dragging) {
            state->dragging = 0;
            if (message == WM_LBUTTONUP) ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        SetFullScreen(window, *state, !state->full_screen);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(window, *state, lparam);
        return 0;
    case WM_TIMER:
        if (wparam == kHideCursorTimer) {
            KillTimer(window, kHideCursorTimer);
            if (state->full_screen) {
                state->cursor_hidden = 1;
                SetCursor(nullptr);
            }
        }
        return 0;
    case WM_SETCURSOR:
        if (state->cursor_hidden && LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
