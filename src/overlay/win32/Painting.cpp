// The overlay's pixels: painting its items, the strokes drawn on it, and
// the pacing that puts both on the window at most once per display frame.
#include "overlay/win32/Background.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "overlay/win32/OverlayPaint.h"
#include "win32/Clock.h"
#include "win32/Paint.h"

using namespace kadrix;
using namespace kadrix::win;

namespace {

// A rectangle shape: a frame in one colour around a fill in another, each
// pixel filled once. pen: the frame's line width, which for the selection
// frame must equal the drawing area's inset, or a clear ring inside the frame
// escapes the capture.
void FramedRect(HDC dc, const Rect& r, COLORREF frame, COLORREF fill, int32_t pen = 1) {
    Outline(r, pen, [&](const Rect& strip) { FillSolid(dc, ToRECT(strip), frame); });
    if (r.Width > 2 * pen && r.Height > 2 * pen) {
        FillSolid(dc, RECT{r.Left + pen, r.Top + pen, r.Right() - pen, r.Bottom() - pen}, fill);
    }
}

unsigned long long RectPixels(const RECT& r) {
    return static_cast<unsigned long long>(r.right - r.left) * static_cast<unsigned long long>(r.bottom - r.top);
}

unsigned long long RegionPixels(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size == 0) return 0;
    std::vector<unsigned char> data(size);
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    if (!GetRegionData(region, size, header)) return 0;
    const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
    unsigned long long pixels = 0;
    for (DWORD i = 0; i < header->rdh.nCount; ++i) pixels += RectPixels(rects[i]);
    return pixels;
}

}  // namespace

// ---- presenting -------------------------------------------------------------

bool TForm_Background::SceneChanged() const {
    return scene_->FullRepaint() || scene_->PanelMovedOrToggled() || !scene_->Changed().empty() ||
           !scene_->PanelChanged().empty();
}

void TForm_Background::ApplySceneChanges() {
    DropPendingFrame();
    if (!SceneChanged() && pendingStrokes_.empty()) return;
    pacer_.Presented(NowMs());
    ++painted_.Presents;
    // Strokes before the changes: a change that came first was put out
    // before its stroke was queued (see the drawing timer).
    DrawPendingStrokes();
    PresentSceneChanges();
}

void TForm_Background::PaceSceneChanges() {
    if (!SceneChanged() && pendingStrokes_.empty()) return;
    const int delay = pacer_.Delay(NowMs());
    if (delay == 0) {
        ApplySceneChanges();
    } else if (!framePending_) {
        framePending_ = SetTimer(Handle(), kTimerFrame, static_cast<UINT>(delay), nullptr) != 0;
        if (!framePending_) ApplySceneChanges();  // no timer to wait for
    }
}

void TForm_Background::DropPendingFrame() {
    if (framePending_) KillTimer(Handle(), kTimerFrame);
    framePending_ = false;
}

void TForm_Background::UseFramePeriodOf(const MonitorBounds& monitor) {
    const RECT rc{monitor.Left, monitor.Top, monitor.Left + monitor.Width, monitor.Top + monitor.Height};
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    int hertz = 0;
    if (GetMonitorInfoW(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &info) &&
        EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) {
        hertz = static_cast<int>(mode.dmDisplayFrequency);
    }
    pacer_.SetPeriod(FramePacer::PeriodForRefresh(hertz));
    pacer_.Reset();
}

void TForm_Background::PresentSceneChanges() {
    HWND hwnd = Handle();
    const auto& panel = scene_->Panel();
    bool invalidated = false;
    if (scene_->PanelMovedOrToggled()) {
        SetWindowPos(Panel_Hint.Handle(), HWND_TOP, panel.Bounds.Left, panel.Bounds.Top, panel.Bounds.Width,
                     panel.Bounds.Height, SWP_NOACTIVATE | (panel.Visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        invalidated = true;
    }
    if (scene_->FullRepaint()) {
        strokeArea_ = RECT{};  // a whole repaint wipes every stroke
        InvalidateRect(hwnd, nullptr, FALSE);
        InvalidateRect(Panel_Hint.Handle(), nullptr, FALSE);
        invalidated = true;
    } else {
        // One region for all of them, built locally.
        const auto changed = scene_->Changed();
        if (!changed.empty()) {
            Region region(CreateRectRgn(0, 0, 0, 0));
            for (const Rect& r : changed) {
                Region piece(CreateRectRgn(r.Left, r.Top, r.Right(), r.Bottom()));
                CombineRgn(region.Get(), region.Get(), piece.Get(), RGN_OR);
            }
            // Once the overlay shows, the strips go straight onto the window:
            // invalidating them and painting them in WM_PAINT costs three
            // trips to the window manager per frame (the invalidation, the
            // update region, the paint's begin and end). Before that (the
            // first frame, painted while fully transparent) and while hidden,
            // they wait for WM_PAINT.
            if (Visible() && opacity_ != 0) {
                WindowDc dc(hwnd);
                PaintStrips(dc.Get(), region.Get());
            } else {
                InvalidateRgn(hwnd, region.Get(), FALSE);
                invalidated = true;
            }
        }
        for (const Rect& r : scene_->PanelChanged()) {
            const RECT rc = ToRECT(r);
            InvalidateRect(Panel_Hint.Handle(), &rc, FALSE);
            invalidated = true;
        }
    }
    scene_->ClearChanges();
    // What was invalidated is painted now, at the frame, not whenever the
    // queue next runs dry. The hint panel is a child: updating the overlay
    // updates it too.
    if (invalidated && Visible()) UpdateWindow(hwnd);
}

// ---- drawing and eraser ---------------------------------------------------

void TForm_Background::Timer_DrawingTimer() {
    const bool shift = ShiftDown(), ctrl = CtrlDown();
    // What changed before this tick (the eraser moving away) goes out before
    // a stroke drawn now, or it would be painted over the stroke.
    if (shift && SceneChanged()) ApplySceneChanges();
    // Sampled at every tick, presented at the next frame: no point of a
    // stroke is lost however slowly the window's pixels reach the screen.
    const DrawTick tick = scene_->Tick(Cursor(), shift, ctrl);
    if (tick.Draw) {
        const Rect area = scene_->PaintBoxRect();
        pendingStrokes_.push_back({{area.Left + tick.From.X, area.Top + tick.From.Y},
                                   {area.Left + tick.To.X, area.Top + tick.To.Y}});
    }
    PaceSceneChanges();
}

void TForm_Background::DrawPendingStrokes() {
    if (pendingStrokes_.empty()) return;
    const Rect area = scene_->PaintBoxRect();
    WindowDc dc(Handle());
    IntersectClipRect(dc.Get(), area.Left, area.Top, area.Right(), area.Bottom());
    SelectObjectScope pen(dc.Get(), drawingPen_.Get());
    const int reach = scene_->Metrics().PenWidth;
    for (const Segment& s : pendingStrokes_) {
        MoveToEx(dc.Get(), s.From.x, s.From.y, nullptr);
        LineTo(dc.Get(), s.To.x, s.To.y);
        const RECT segment{std::min(s.From.x, s.To.x) - reach, std::min(s.From.y, s.To.y) - reach,
                           std::max(s.From.x, s.To.x) + reach + 1, std::max(s.From.y, s.To.y) + reach + 1};
        UnionRect(&strokeArea_, &strokeArea_, &segment);
    }
    pendingStrokes_.clear();
}

// ---- painting -------------------------------------------------------------

void TForm_Background::PaintTo(HDC dc, const RECT& clip) {
    // Each pixel is filled once where it can be: the tint only around the
    // selection, whose frame fills its inside, and the guide lines, which
    // pass under the selection, only outside it.
    const ItemState& screen = scene_->Get(Item::Screen);
    const Rect hole = screen.Visible ? screen.Bounds : Rect{};
    const COLORREF tint = GetSysColor(COLOR_APPWORKSPACE);
    Subtract(FromRECT(clip), hole, [&](const Rect& piece) { FillSolid(dc, ToRECT(piece), tint); });
    SetBkMode(dc, TRANSPARENT);
    SelectObjectScope font(dc, readoutFont_.Get());
    SetTextColor(dc, kWhite);
    for (int i = 0; i < static_cast<int>(Item::Count); ++i) {
        const auto item = static_cast<Item>(i);
        const ItemState& state = scene_->Get(item);
        if (!state.Visible || state.Bounds.Empty()) continue;
        RECT rc = ToRECT(state.Bounds);
        RECT visible;
        if (!IntersectRect(&visible, &rc, &clip)) continue;
        switch (item) {
        case Item::LineX:
        case Item::LineY:
            Subtract(FromRECT(visible), hole, [&](const Rect& piece) { FillSolid(dc, ToRECT(piece), kWhite); });
            break;
        case Item::Screen:
            FramedRect(dc, state.Bounds, kRed, kTransparentColor, scene_->Metrics().FramePen);
            break;
        case Item::PaintBox:
            break;  // shows the frame's see-through fill; strokes are drawn straight onto the window
        case Item::EraserWhite:
            FramedRect(dc, state.Bounds, kWhite, kTransparentColor);
            break;
        case Item::EraserBlack:
            FramedRect(dc, state.Bounds, kBlack, kTransparentColor);
            break;
        case Item::TextX:
        case Item::TextY:
        case Item::TextW:
        case Item::TextH:
            FillSolid(dc, visible, kBlack);
            break;
        default: {
            const auto text = scene_->Text(item);
            ExtTextOutW(dc, rc.left, rc.top, 0, nullptr, reinterpret_cast<const wchar_t*>(text.data()),
                        static_cast<UINT>(text.size()), nullptr);
            break;
        }
        }
    }
}

void TForm_Background::OnPaint() {
    // Read before BeginPaint empties it. The update region may be a few thin
    // strips far apart (two guide lines, a frame's edges), whose bounding box
    // could be the whole monitor: only the strips are painted.
    Region update(CreateRectRgn(0, 0, 0, 0));
    const bool strips = GetUpdateRgn(Handle(), update.Get(), FALSE) > NULLREGION;
    PaintScope paint(Handle());
    const RECT& area = paint.Area();
    if (IsRectEmpty(&area)) return;
    if (!strips) SetRectRgn(update.Get(), area.left, area.top, area.right, area.bottom);
    PaintStrips(paint.Dc(), update.Get());
}

void TForm_Background::PaintStrips(HDC dc, HRGN strips) {
    RECT box;
    if (GetRgnBox(strips, &box) == NULLREGION) return;
    ++painted_.Paints;
    painted_.Pixels += RegionPixels(strips);
    SelectClipRgn(dc, strips);
    // While the overlay is fully transparent (the first frame of a capture,
    // painted before the fade-in starts) a half-painted frame cannot show:
    // paint straight into the window. Otherwise through one back buffer the
    // size of the overlay, clipped to the same strips, made at the first
    // paint that needs it and reused by every paint until the capture closes.
    if (opacity_ == 0) {
        PaintTo(dc, box);
    } else {
        RECT client;
        GetClientRect(Handle(), &client);
        HDC buffer = backBuffer_.Ensure(dc, client.right, client.bottom);
        SelectClipRgn(buffer, strips);
        PaintTo(buffer, box);
        SelectClipRgn(buffer, nullptr);
        BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, buffer, box.left, box.top,
               SRCCOPY);
    }
    SelectClipRgn(dc, nullptr);
}
