/*
 * Binds C++ Window objects to their HWNDs through one shared window procedure, and makes container
 * child windows that pass control notifications up to the top-level window. CreateHandle registers
 * the class on first use with WindowProc as its procedure and passes the object as the creation
 * parameter. WindowProc stores that pointer at WM_NCCREATE and from then on sends every message to
 * the virtual HandleMessage under Guarded. At WM_NCDESTROY both sides of the link are cleared, so
 * later messages go to DefWindowProcW.
 */
#include "win32/Window.h"

#include "win32/ErrorHandler.h"
#include "win32/WinText.h"

namespace kadrix::win {

// Runs in the base destructor, so messages sent while the window is destroyed reach
// Window::HandleMessage, not a derived override.
Window::~Window() { DestroyHandle(); }

void Window::DestroyHandle() {
    // hwnd_ is not cleared here; WindowProc clears it when WM_NCDESTROY arrives.
    if (hwnd_) DestroyWindow(hwnd_);
}

void Window::CreateHandle(const WindowClass& cls, DWORD exStyle, DWORD style, const wchar_t* title, int x, int y,
                          int width, int height, HWND parent, HMENU id) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A class is registered once per process: later windows of the same name reuse it, so the
    // Style, Background and icons of the first WindowClass hold.
    if (!GetClassInfoExW(instance, cls.Name, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.style = cls.Style;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = cls.Background;
        wc.hIcon = cls.Icon;
        wc.hIconSm = cls.SmallIcon;
        wc.lpszClassName = cls.Name;
        RegisterClassExW(&wc);
    }
    // The returned handle is not needed: WindowProc sets hwnd_ at WM_NCCREATE, and a creation that
    // fails after that clears it again at WM_NCDESTROY, so hwnd_ tells success.
    CreateWindowExW(exStyle, cls.Name, title, style, x, y, width, height, parent, id, instance, this);
    if (!hwnd_) {
        // A window procedure that refused its creation leaves no system error behind.
        const DWORD code = GetLastError();
        const std::wstring reason = code ? SystemErrorText(code) : L"The window refused to be created.";
        throw Error(FormatText(u"Cannot create the window \"%s\". %s", {U(cls.Name), U(reason)}));
    }
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return Default(msg, wParam, lParam); }

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* self;
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    // Messages that come before WM_NCCREATE, or after WM_NCDESTROY cleared the slot, find no
    // object and get default handling.
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);

    LRESULT result = 0;
    // When Guarded reports failure, the message answers 0 whatever the handler had set.
    if (!Guarded([&] { result = self->HandleMessage(msg, wParam, lParam); })) result = 0;
    // Cleared only after the handler ran, so the handler still sees hwnd_ during WM_NCDESTROY.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

namespace {

// Sends control notifications and colour and owner-draw requests to the root window, so controls
// nested in containers are handled there and get its answer, such as a brush.
LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wParam, lParam);
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The class has no background brush, so the container paints the button-face colour
        // itself; returning 1 tells the system the background is erased.
        FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

HWND CreateContainer(HWND parent, int x, int y, int width, int height) {
    constexpr wchar_t kClass[] = L"KadrixContainer";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(instance, kClass, &wc)) {
        wc.lpfnWndProc = ContainerProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClassExW(&wc);
    }
    // WS_EX_CONTROLPARENT lets Tab navigation enter the container's controls. On failure this
    // returns null rather than throwing, unlike CreateHandle.
    return CreateWindowExW(WS_EX_CONTROLPARENT, kClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width,
                           height, parent, nullptr, instance, nullptr);
}

}  // namespace kadrix::win
