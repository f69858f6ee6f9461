#include "app/main_window.h"

#include <commctrl.h>

#include <cstdint>
#include <cstring>

#include "app/about_box.h"
#include "app/frame.h"
#include "app/picture_window.h"
#include "app/resource_ids.h"
#include "app/toolbar.h"
#include "pictures/susie_host.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "shell/code_page_text.h"
#include "shell/context_menu.h"
#include "view/cell_painting.h"
#include "view/file_view.h"
#include "view/current_item.h"
#include "view/view_navigation.h"
#include "view/view_commands.h"
#include "view/view_scroll.h"

namespace {

int signed_low(LPARAM value) { return short(LOWORD(value)); }
int signed_high(LPARAM value) { return short(HIWORD(value)); }

// right - left, or the system's choice when an edge is CW_USEDEFAULT or the
// difference does not fit.
int extent(LONG low, LONG high) {
    if (high == LONG(CW_USEDEFAULT)) return CW_USEDEFAULT;
    std::int64_t size = std::int64_t(high) - low;
    if (size < INT32_MIN || size > INT32_MAX) return CW_USEDEFAULT;
    return int(size);
}

bool is_visible(HWND window) { return window && IsWindowVisible(window); }

int window_height(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

void OnCreate(HWND window, const CREATESTRUCTA* create) {
    frame.instance = create->hInstance;
    frame.mainWindow = window;
    frame.pictureWindow = nullptr;
    RepairUnusableSettings(settings);
    BuildPaintResources(window, settings);
    plugin_list = plugins_for_settings(settings.susie.Use, settings.susie.Dir);
    settings_hosts_missing = [] { return plugin_hosts_missing(plugin_list); };
    frame.viewWindow = CreateFileView(window, frame.instance, "view");
    // The toolbar sits in the rebar, or on the main window without one.
    HWND rebar = CreateMainRebar(window);
    frame.toolbar = CreateMainToolbar(rebar ? rebar : window);
    if (rebar && frame.toolbar) InsertToolbarBand(rebar, frame.toolbar);
    frame.topBar = rebar ? rebar : frame.toolbar;
    if (frame.toolbar) ApplyToolbarLayout(frame.toolbar, settings.ToolBar);
    InitCommonControls();
    frame.statusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_BOTTOM, "", window, 100);
    AttachViewState(frame.viewWindow, &viewState);
}

void OnDestroy(HWND window) {
    if (frame.toolbar) {
        std::strncpy(settings.ToolBar, ReadToolbarLayout(frame.toolbar), sizeof settings.ToolBar - 1);
        settings.ToolBar[sizeof settings.ToolBar - 1] = '\0';
    }
    window_placement.length = sizeof window_placement;
    GetWindowPlacement(window, &window_placement);
    // The INI holds code page text: the nearest folder it names exactly.
    char folder[MAX_PATH];
    code_page_folder(viewState.folderPath, folder);
    settings_save(window, folder, viewState.specialFolder, &window_placement);
    PostQuitMessage(0);
    // The worker stops before the plug-ins are unloaded; one left behind in
    // a plug-in keeps the list until it ends, and the process does not wait
    // for it (WinMain returns, ending it).
    DetachViewState(frame.viewWindow);
    FreePaintResources();
    plugins_free(plugin_list);
    plugin_list = nullptr;
    frame.viewWindow = nullptr;
    frame.statusBar = nullptr;
    frame.topBar = nullptr;
    frame.toolbar = nullptr;
    frame.mainWindow = nullptr;
}

void OnSize(int width, int height) {
    RECT area{0, 0, width, height};
    if (is_visible(frame.topBar)) {
        int h = window_height(frame.topBar);
        MoveWindow(frame.topBar, 0, 0, area.right - area.left, h, TRUE);
        area.top += h;
    }
    if (is_visible(frame.statusBar)) {
        int h = window_height(frame.statusBar);
        area.bottom -= h;
        MoveWindow(frame.statusBar, 0, area.bottom, area.right - area.left, h, TRUE);
    }
    if (is_visible(frame.viewWindow))
        MoveWindow(frame.viewWindow, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

// Moved to a display of another scale: the system's rectangle keeps the
// window's size as it looks; then the cells and thumbnails are made again
// for the new pixels.
void OnDpiChanged(HWND window, const RECT* suggested) {
    if (frame.toolbar) {
        const bool alone = frame.topBar == frame.toolbar;
        frame.toolbar = RemakeMainToolbar(frame.toolbar);
        if (alone) frame.topBar = frame.toolbar;
    }
    if (suggested)
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (frame.viewWindow) RemakeCells(frame.viewWindow);
}

}  // namespace

int RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_KORVANE));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_KORVANE), IMAGE_ICON, 16, 16, 0));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassExA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateMainWindow(HINSTANCE instance, const WINDOWPLACEMENT& placement) {
    const RECT& normal = placement.rcNormalPosition;
    return CreateWindowExA(0, kMainWindowClass, "Korvane", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, normal.left,
                           normal.top, extent(normal.left, normal.right), extent(normal.top, normal.bottom), nullptr,
                           nullptr, instance, nullptr);
}

void ApplyWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    if (placement->showCmd == SW_HIDE || placement->showCmd > SW_MAX) placement->showCmd = SW_SHOWNORMAL;
    // The loaded record has no length; with it the system takes the saved
    // flags and rectangle instead of silently refusing the whole record.
    // A first-run rectangle of CW_USEDEFAULT edges would make the window
    // inverted, so that one stays the system's choice.
    const RECT& normal = placement->rcNormalPosition;
    if (normal.right == LONG(CW_USEDEFAULT) || normal.bottom == LONG(CW_USEDEFAULT)) return;
    placement->length = sizeof *placement;
    SetWindowPlacement(window, placement);
}

void DispatchThreadMessage(HWND mainWindow, HACCEL accelerators, MSG* message) {
    // Keys for another top-level window (the picture window) are its own:
    // there + means zoom, not a larger grid.
    const bool forMainWindow = message->hwnd && (message->hwnd == mainWindow || IsChild(mainWindow, message->hwnd));
    if (forMainWindow && TranslateAcceleratorA(mainWindow, accelerators, message)) return;
    TranslateMessage(message);
    DispatchMessageA(message);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lparam));
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    case WM_SIZE:
        OnSize(signed_low(lparam), signed_high(lparam));
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(window, reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // For the shell's context menu while one is tracked.
        context_menu_forward(message, wparam, lparam);
        return 1;
    case WM_INITMENUPOPUP:
        context_menu_forward(message, wparam, lparam);
        return 0;
    case WM_NOTIFY:
        return HandleToolbarNotify(frame.toolbar, reinterpret_cast<NMHDR*>(lparam));
    case UM_STATUSTEXT:
        SetStatusText(nullptr, reinterpret_cast<const WCHAR*>(lparam));
        return 0;
    case UM_SHOWPICTURE:
        ShowPictureWindow(frame.viewWindow, reinterpret_cast<const WCHAR*>(lparam));
        return 0;
    case UM_SHOWABOUT:
        ShowAboutBox(frame.viewWindow);
        return 0;
    case WM_CHAR:
    case WM_COMMAND:
        if (frame.viewWindow) SendMessageA(frame.viewWindow, message, wparam, lparam);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
