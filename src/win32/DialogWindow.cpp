/*
 * Builds the shared top-level window: CreateDialogWindow records the 96-DPI client size and makes
 * the window with two owner-drawn header pieces, after which derived windows add their controls
 * through AddControl. UseDpi, called at creation and on WM_DPICHANGED, reloads the header for the
 * DPI and passes layout to the derived ApplyDpi. Show centres the window only when it comes from
 * hidden. PaintHeaderPiece lets each header piece paint the whole band in root-window coordinates.
 */
#include "win32/DialogWindow.h"

#include <string>

#include "win32/WinText.h"

namespace kadrix::win {

void DialogWindow::CreateDialogWindow(const wchar_t* className, const wchar_t* caption, int clientWidth96,
                                int clientHeight96, HWND owner) {
    clientWidth96_ = clientWidth96;
    clientHeight96_ = clientHeight96;
    CreateHandle({className, 0, GetSysColorBrush(COLOR_BTNFACE), LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"),
                  nullptr},
                 WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, caption,
                 CW_USEDEFAULT, CW_USEDEFAULT, clientWidth96, clientHeight96, owner);
    // Painted by the window itself, with whatever lies over them.
    Image_Background = AddControl(Handle(), L"STATIC", L"", SS_OWNERDRAW);
    Image_Icon = AddControl(Handle(), L"STATIC", L"", SS_OWNERDRAW);
}

HWND DialogWindow::AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
    // Made at zero size and place; the id travels in the HMENU slot as the child's id.
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void DialogWindow::Show() {
    // Only when hidden, so a window already on screen is not pulled back to the centre.
    if (!Visible()) FormShow();
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    SetFocus(CloseButton());
}

void DialogWindow::FormShow() {
    RECT rc;
    GetWindowRect(Handle(), &rc);
    SetWindowPos(Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogWindow::UseDpi(UINT dpi) {
    dpi_ = dpi;
    header_.Load(dpi);
    ApplyDpi();
}

void DialogWindow::RedrawAll() const {
    // RDW_FRAME repaints the non-client area and RDW_ALLCHILDREN every control.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void DialogWindow::PaintHeaderPiece(const DRAWITEMSTRUCT& item, std::initializer_list<HWND> whiteLabels) const {
    HDC dc = item.hDC;
    // Each piece paints the whole band, clipped to itself, so that the
    // labels lie over the picture.
    const RECT self = RectInRoot(item.hwndItem);
    POINT oldOrigin;
    // Shifting the origin by the piece's own offset lets it draw in root coordinates: with the
    // piece at (0, 40), a point at (10, 50) lands at (10, 10) in the piece, and the DC clips away
    // the rest.
    SetViewportOrgEx(dc, -self.left, -self.top, &oldOrigin);
    header_.Paint(dc, RectInRoot(Image_Background), RectInRoot(Image_Icon));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // Each label's text is drawn at the label's own place, in its own font; any part outside this
    // piece is clipped.
    for (HWND label : whiteLabels) {
        RECT rc = RectInRoot(label);
        const std::wstring text = WindowText(label);
        SelectObjectScope font(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The DC belongs to the control's paint, so its origin is put back.
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
}

LRESULT DialogWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DPICHANGED) {
        // The suggested place, our own size for the new DPI, fonts made anew.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        // Only the suggested position is taken; ApplyDpi sizes the window itself from its client
        // size for the new DPI.
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // LOWORD is the horizontal DPI.
        UseDpi(LOWORD(wParam));
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace kadrix::win
