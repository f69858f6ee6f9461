#include "app/picture_window.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "app/frame.h"
#include "app/resource_ids.h"
#include "pictures/picture_loader.h"
#include "pictures/susie_host.h"
#include "settings/settings.h"
#include "shell/code_page_text.h"
#include "shell/wide_path.h"

namespace {

ThumbnailResult* record_of(HWND window) {
    return reinterpret_cast<ThumbnailResult*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void free_record(HWND window) {
    ThumbnailResult* record = record_of(window);
    if (!record) return;
    if (record->bitmap) DeleteObject(record->bitmap);
    delete record;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

int RegisterPictureWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = PictureWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kPictureWindowClass;
    return RegisterClassExA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void UpdateScrollBar(HWND window, int bar, LONG picture, int client) {
    EnableScrollBar(window, bar, picture > client ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = int(picture);
    info.nPage = UINT(std::max(client, 0));
    SetScrollInfo(window, bar, &info, TRUE);
}

// The ranges include their upper end: a picture of height H has H + 1
// positions, so its client needs H + 1 rows to show without scrolling.
void UpdateScrollBars(HWND window, int width, int height) {
    if (width == 0 || height == 0) {
        RECT client{};
        GetClientRect(window, &client);
        width = client.right;
        height = client.bottom;
    }
    const ThumbnailResult* record = record_of(window);
    if (!record) {
        EnableScrollBar(window, SB_BOTH, ESB_DISABLE_BOTH);
        return;
    }
    UpdateScrollBar(window, SB_VERT, record->height, height);
    UpdateScrollBar(window, SB_HORZ, record->width, width);
}

void Scroll(HWND window, int bar, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(window, bar, &info)) return;
    std::int64_t position = info.nPos;
    switch (request) {
    case SB_LINEUP:
        position -= 1;
        break;
    case SB_LINEDOWN:
        position += 1;
        break;
    case SB_PAGEUP:
        position = std::max<std::int64_t>(position - info.nPage, 0);
        break;
    case SB_PAGEDOWN:
        position = std::min<std::int64_t>(position + info.nPage, info.nMax);
        break;
    case SB_THUMBTRACK:
        position = std::int64_t(info.nTrackPos) + 1;
        break;
    default:
        return;
    }
    // The bar clamps the position to its range itself.
    info.fMask = SIF_POS;
    info.nPos = int(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
    SetScrollInfo(window, bar, &info, TRUE);
    InvalidateRect(window, nullptr, TRUE);
}

void Paint(HWND window) {
    const ThumbnailResult* record = record_of(window);
    PAINTSTRUCT paint;
    if (record && record->bitmap) {
        int x = GetScrollPos(window, SB_HORZ);
        int y = GetScrollPos(window, SB_VERT);
        HDC dc = BeginPaint(window, &paint);
        HDC memory = CreateCompatibleDC(dc);
        BITMAP bitmap{};
        int width = int(record->width), height = int(record->height);
        if (GetObjectA(record->bitmap, sizeof bitmap, &bitmap)) {
            width = bitmap.bmWidth;
            height = bitmap.bmHeight;
        }
        if (memory) {
            HGDIOBJ old = SelectObject(memory, record->bitmap);
            BitBlt(dc, 0, 0, width, height, memory, x, y, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(window, &paint);
        return;
    }
    HDC dc = BeginPaint(window, &paint);
    char text[512];
    int length = LoadStringA(frame.instance, IDS_PICTURE_FAILED, text, sizeof text);
    if (length > 0) TextOutA(dc, 0, 0, text, length);
    EndPaint(window, &paint);
}

}  // namespace

void LoadPictureIntoWindow(HWND window, const WCHAR* path) {
    free_record(window);
    ThumbnailResult* record = new (std::nothrow) ThumbnailResult{};
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    ThumbnailResult loaded{};
    PluginList* plugins = settings.susie.Use == 1 ? plugin_list : nullptr;
    // A picture whose bitmap could not be made counts as not loaded: the
    // window keeps its size and says so instead of growing around nothing.
    // A path of MAX_PATH units or more is read through its \\?\ form.
    const std::vector<WCHAR> file = long_path_form(path);
    if (record && !file.empty() &&
        make_thumbnail(file.data(), 0, 0, &loaded, plugins, nullptr, settings.picture.Orientation != 0) &&
        loaded.bitmap) {
        // A top-down picture reports a negative height; the window measures
        // the bitmap as drawn.
        record->width = loaded.width < 0 ? -loaded.width : loaded.width;
        record->height = loaded.height < 0 ? -loaded.height : loaded.height;
        record->bitmap = loaded.bitmap;
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        std::int64_t width = std::int64_t(record->width) + (outer.right - outer.left) - client.right + 1;
        std::int64_t height = std::int64_t(record->height) + (outer.bottom - outer.top) - client.bottom + 1;
        // The system keeps the window within its largest size; the scroll
        // bars show the rest.
        SetWindowPos(window, nullptr, 0, 0, int(std::min<std::int64_t>(width, INT32_MAX)),
                     int(std::min<std::int64_t>(height, INT32_MAX)), SWP_NOMOVE);
    }
    set_window_text_exact(window, path);
    UpdateScrollBars(window, 0, 0);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = 0;
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    SetScrollInfo(window, SB_VERT, &info, TRUE);
    InvalidateRect(window, nullptr, TRUE);
}

void ShowPictureWindow(HWND view, const WCHAR* path) {
    if (!IsWindow(frame.pictureWindow)) {
        frame.pictureWindow = nullptr;
        if (!RegisterPictureWindowClass(frame.instance)) return;
        HWND window = CreateWindowExA(0, kPictureWindowClass, "pictwindow", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL,
                                      0, 0, 100, 100, nullptr, nullptr, frame.instance, nullptr);
        if (!window) return;
        frame.pictureWindow = window;
        RECT corner{};
        GetWindowRect(view, &corner);
        SetWindowPos(window, nullptr, corner.left, corner.top, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOSIZE);
    }
    LoadPictureIntoWindow(frame.pictureWindow, path);
}

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return 0;
    case WM_DESTROY:
        free_record(window);
        // A handle kept after its window is gone may name a later window.
        if (frame.pictureWindow == window) frame.pictureWindow = nullptr;
        return 0;
    case WM_SIZE:
        UpdateScrollBars(window, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_KEYDOWN:
        if (wparam == VK_ESCAPE) DestroyWindow(window);
        return 0;
    case WM_HSCROLL:
        Scroll(window, SB_HORZ, LOWORD(wparam));
        return 0;
    case WM_VSCROLL:
        Scroll(window, SB_VERT, LOWORD(wparam));
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
