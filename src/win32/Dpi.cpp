/*
 * Looks up DPI functions newer than the oldest supported system at run time and answers kBaseDpi
 * whenever a lookup, a handle or the system's reply gives nothing usable.
 */
#include "win32/Dpi.h"

namespace kadrix::win {

namespace {

// Functions newer than the oldest system the program runs on, looked up once.
template <typename Fn>
Fn Exported(const wchar_t* module, const char* name) {
    HMODULE library = GetModuleHandleW(module);
    // Loaded when not yet in the process and never freed here, so the cached pointer stays valid.
    if (!library) library = LoadLibraryW(module);
    return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace

UINT WindowDpi(HWND hwnd) {
    static const auto getDpi = Exported<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
    const UINT dpi = (getDpi && hwnd) ? getDpi(hwnd) : kBaseDpi;
    // A zero reply counts as unknown and becomes kBaseDpi.
    return dpi ? dpi : kBaseDpi;
}

UINT MonitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpi = Exported<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = kBaseDpi, y = kBaseDpi;
    if (!getDpi || !monitor || FAILED(getDpi(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) || x == 0) return kBaseDpi;
    // Only the horizontal value is used.
    return x;
}

}  // namespace kadrix::win
