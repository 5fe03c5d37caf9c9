/*
 * Turns 96-DPI layout tables into pixel places for one DPI, measuring each caption in the
 * control's own font so that labels, check boxes and group boxes can widen to fit their text.
 * SizeClientArea asks OuterSizeForClient for a frame size, then checks the client area it really
 * got and makes up any difference. HeaderBand is loaded anew for each DPI and stretches its
 * artwork into whatever band rectangle it is given. RectInRoot gives owner-drawn pieces their
 * place in the top-level window.
 */
#include "win32/DialogLayout.h"

#include <algorithm>
#include <string>

namespace kadrix::win {

namespace {

// Check boxes and radio buttons: the box and the gap before the caption.
constexpr int kCheckBox = 13, kCheckGap = 6;
// Group boxes draw their caption this far in from the frame's left edge, and
// the frame needs as much again on the right to still show.
constexpr int kGroupCaptionInset = 9;

std::wstring ControlText(HWND control) {
    // The buffer has one slot more for the terminator and is then cut back to the count
    // GetWindowTextW reports it copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

SIZE TextExtent(HWND control, const std::wstring& text) {
    WindowDc dc(control);
    // A fresh window DC holds the system font, so the control's font is selected first; being
    // declared after the DC, the scope puts the old font back before the DC is released.
    SelectObjectScope font(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

template <typename Fn>
Fn User32(const char* name) {
    // Looked up at run time, so the program still starts where user32 lacks the function; the
    // result is null there.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

SIZE OuterSizeForClient(HWND hwnd, int clientWidth96, int clientHeight96, UINT dpi) {
    using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    // Static, so the lookup runs once per process.
    static const auto adjustForDpi = User32<AdjustFn>("AdjustWindowRectExForDpi");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT rc{0, 0, ScaleTo(clientWidth96, dpi), ScaleTo(clientHeight96, dpi)};
    if (adjustForDpi) {
        adjustForDpi(&rc, style, FALSE, exStyle, dpi);
    } else {
        // Without the DPI-aware variant the frame is measured for the system DPI; SizeClientArea
        // makes up the difference afterwards.
        AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    }
    return {rc.right - rc.left, rc.bottom - rc.top};
}

void SizeClientArea(HWND hwnd, int clientWidth96, int clientHeight96, UINT dpi) {
    constexpr UINT kFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    const SIZE outer = OuterSizeForClient(hwnd, clientWidth96, clientHeight96, dpi);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy, kFlags);
    // A frame drawn for another DPI than asked (a system that scales only
    // the client) leaves a difference; take it up.
    RECT client;
    GetClientRect(hwnd, &client);
    // If the client should be 600 pixels wide but comes out 596, dx is 4 and the window is widened
    // by 4.
    const int dx = ScaleTo(clientWidth96, dpi) - client.right;
    const int dy = ScaleTo(clientHeight96, dpi) - client.bottom;
    if (dx != 0 || dy != 0) SetWindowPos(hwnd, nullptr, 0, 0, outer.cx + dx, outer.cy + dy, kFlags);
}

int LineHeight(HWND control) { return TextExtent(control, L"Ag").cy; }

int CaptionWidth(HWND control, Fit fit, UINT dpi) {
    const int text = TextExtent(control, ControlText(control)).cx;
    switch (fit) {
    case Fit::Check:
        // The scaled box and gap, then the text, then 2 scaled pixels of slack after it.
        return ScaleTo(kCheckBox + kCheckGap, dpi) + text + ScaleTo(2, dpi);
    case Fit::Group:
        // The caption inset on the left and as much again on the right, so the frame still shows
        // past the caption.
        return text + 2 * ScaleTo(kGroupCaptionInset, dpi);
    case Fit::Label:
    case Fit::RightLabel:
        return text;
    case Fit::None:
        break;
    }
    // Fit::None gives 0, which LayOut's max turns into the table width.
    return 0;
}

void LayOut(std::span<const ControlPlace> table, UINT dpi) {
    for (const ControlPlace& p : table) {
        HWND control = *p.Control;
        // A control that was never created has a null handle and is left unplaced.
        if (!control) continue;
        int width = ScaleTo(p.Width, dpi);
        int height = ScaleTo(p.Height, dpi);
        int x = ScaleTo(p.X, dpi);
        // A caption can only widen a control; it never drops below its table width.
        if (p.Sizing != Fit::None) width = std::max(width, CaptionWidth(control, p.Sizing, dpi));
        if (p.Sizing == Fit::Label || p.Sizing == Fit::RightLabel) height = std::max(height, LineHeight(control));
        // RightLabel's X is its right edge: with X scaled to 300 and a final width of 80, the
        // label's left edge goes to 220.
        if (p.Sizing == Fit::RightLabel) x -= width;
        SetWindowPos(control, nullptr, x, ScaleTo(p.Y, dpi), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

Font UiFont(int height96, UINT dpi, bool bold, bool underline) {
    // A negative height asks for the character height rather than the cell height.
    return Font(CreateFontW(-ScaleTo(height96, dpi), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline ? TRUE : FALSE,
                            FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                            DEFAULT_PITCH, L"Tahoma"));
}

void HeaderBand::Load(UINT dpi) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Reset frees the bitmap of an earlier DPI before the new one is kept.
    picture_.Reset(static_cast<HBITMAP>(LoadImageW(instance, L"HEADER", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    BITMAP info{};
    // pictureSize_ is the source rectangle for StretchBlt; when loading fails picture_ is empty
    // and Paint fills the band instead.
    if (picture_ && GetObjectW(picture_.Get(), sizeof info, &info)) pictureSize_ = {info.bmWidth, info.bmHeight};
    const int side = ScaleTo(48, dpi);
    // The icon is asked for at the scaled side, so the system picks or scales an image for this
    // DPI.
    icon_.Reset(static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, side, side, 0)));
}

void HeaderBand::Paint(HDC dc, const RECT& band, const RECT& icon) const {
    if (picture_) {
        MemoryDc source(CreateCompatibleDC(dc));
        SelectObjectScope selected(source.Get(), picture_.Get());
        const int oldMode = SetStretchBltMode(dc, HALFTONE);
        POINT oldOrigin{};
        // HALFTONE stretching needs the brush origin set after the mode; mode and origin are both
        // restored afterwards, leaving the caller's DC as it was.
        SetBrushOrgEx(dc, 0, 0, &oldOrigin);
        StretchBlt(dc, band.left, band.top, band.right - band.left, band.bottom - band.top, source.Get(), 0, 0,
                   pictureSize_.cx, pictureSize_.cy, SRCCOPY);
        SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        SetStretchBltMode(dc, oldMode);
    } else {
        // Without the artwork the band is filled with the active caption colour.
        FillRect(dc, &band, GetSysColorBrush(COLOR_ACTIVECAPTION));
    }
    if (icon_) {
        DrawIconEx(dc, icon.left, icon.top, icon_.Get(), icon.right - icon.left, icon.bottom - icon.top, 0, nullptr,
                   DI_NORMAL);
    }
}

RECT RectInRoot(HWND control) {
    RECT rc;
    GetWindowRect(control, &rc);
    // MapWindowPoints treats the RECT as two points and moves both corners from screen to
    // root-client coordinates.
    MapWindowPoints(HWND_DESKTOP, GetAncestor(control, GA_ROOT), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}  // namespace kadrix::win
