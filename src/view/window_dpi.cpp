#include "view/window_dpi.h"

namespace {

// Missing before Windows 8.1 and 10: looked up, never imported, so that the
// program still starts on older systems.
using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

template <typename Function>
Function entry(const char* module, const char* name) {
    HMODULE library = GetModuleHandleA(module);
    // Only the system's own copy: where the system has none (shcore before
    // Windows 8.1), a bare name would take one planted beside the program.
    if (!library) library = LoadLibraryExA(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

int usable(UINT dpi) { return dpi >= 1 && dpi <= 0x7FFF ? int(dpi) : 0; }

}  // namespace

int window_dpi(HWND window) {
    static const DpiForWindow forWindow = entry<DpiForWindow>("user32.dll", "GetDpiForWindow");
    if (forWindow && window) {
        if (int dpi = usable(forWindow(window))) return dpi;
    }
    static const DpiForMonitor forMonitor = entry<DpiForMonitor>("shcore.dll", "GetDpiForMonitor");
    if (forMonitor && window) {
        UINT x = 0, y = 0;
        HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (monitor && SUCCEEDED(forMonitor(monitor, kEffectiveDpi, &x, &y)))
            if (int dpi = usable(x)) return dpi;
    }
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}
