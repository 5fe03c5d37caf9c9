#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "localisation/IniFile.h"
#include "overlay/HotKeys.h"
#include "shell/win32/ProgramWindows.h"
#include "support/TempFolder.h"
#include "win32/Clock.h"

using namespace kadrix;

namespace {

// The overlay as it paints itself, through the same function WM_PAINT uses.
struct Snapshot {
    int width = 0;
    std::vector<DWORD> pixels;
    COLORREF At(int x, int y) const {
        const DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    }
};

// A snapshot of the overlay's client area as draw(dc) puts it into a DIB.
Snapshot Capture(HWND overlay, const std::function<void(HDC)>& draw) {
    RECT rc;
    GetClientRect(overlay, &rc);
    Snapshot shot;
    shot.width = rc.right;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = rc.right;
    info.bmiHeader.biHeight = -rc.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    GdiFlush();
    const auto* p = static_cast<const DWORD*>(bits);
    shot.pixels.assign(p, p + static_cast<size_t>(rc.right) * rc.bottom);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return shot;
}

// The overlay as it paints itself, through the same function WM_PAINT uses.
Snapshot Paint(HWND overlay) {
    return Capture(overlay, [&](HDC dc) { SendMessageW(overlay, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); });
}

// The overlay's own pixels as they stand on the window, strokes included.
Snapshot WindowSurface(HWND overlay) {
    return Capture(overlay, [&](HDC dc) {
        RECT rc;
        GetClientRect(overlay, &rc);
        HDC window = GetDC(overlay);
        BitBlt(dc, 0, 0, rc.right, rc.bottom, window, 0, 0, SRCCOPY);
        ReleaseDC(overlay, window);
    });
}

void Mouse(HWND overlay, UINT msg, int x, int y, WPARAM keys) {
    SetCursorPos(x, y);
    SendMessageW(overlay, msg, keys, MAKELPARAM(x, y));
}

constexpr COLORREF kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

}  // namespace

// The program's windows in a folder of their own.
class OverlayPaint : public ::testing::Test {
protected:
    // Opens a capture as the hot key does, with the cursor at (x, y);
    // whether the overlay shows.
    bool OpenAt(int x, int y) {
        SetCursorPos(x, y);
        SendMessageW(overlay, WM_HOTKEY, kadrix::kHotKeyScreenshot, 0);
        return windows.background.Visible();
    }

    const testsupport::TempFolder folder;
    ProgramWindows windows{folder.Path()};
    HWND overlay = windows.background.Handle();
};

TEST_F(OverlayPaint, TintGuideLinesFrameAndClearInside) {
    ASSERT_TRUE(OpenAt(500, 400));

    Snapshot open = Paint(overlay);
    const COLORREF tint = GetSysColor(COLOR_APPWORKSPACE);
    EXPECT_EQ(open.At(100, 700), tint);
    EXPECT_EQ(open.At(500, 700), kWhite) << "vertical guide line through the cursor";
    EXPECT_EQ(open.At(200, 400), kWhite) << "horizontal guide line through the cursor";
    EXPECT_EQ(open.At(501, 700), tint);

    // Drag from (300, 200) to (700, 600) and release.
    Mouse(overlay, WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
    Mouse(overlay, WM_MOUSEMOVE, 700, 600, MK_LBUTTON);
    Snapshot dragging = Paint(overlay);
    EXPECT_EQ(dragging.At(500, 200), kRed) << "top edge of the frame";
    EXPECT_EQ(dragging.At(300, 400), kRed) << "left edge";
    EXPECT_EQ(dragging.At(700, 400), kRed) << "right edge (inclusive)";
    EXPECT_EQ(dragging.At(500, 600), kRed) << "bottom edge (inclusive)";
    EXPECT_EQ(dragging.At(450, 350), kGreen) << "clear inside";
    EXPECT_EQ(dragging.At(250, 600), kWhite) << "the guide lines follow the cursor while dragging";

    Mouse(overlay, WM_LBUTTONUP, 700, 600, 0);
    Snapshot finished = Paint(overlay);
    EXPECT_EQ(finished.At(500, 200), kRed);
    EXPECT_EQ(finished.At(450, 350), kGreen);
    EXPECT_EQ(finished.At(100, 600), tint) << "guide lines hidden once the selection is finished";
    EXPECT_EQ(finished.At(700, 700), tint);
    SendMessageW(overlay, WM_HOTKEY, kadrix::kHotKeyEsc, 0);
    EXPECT_FALSE(windows.background.Visible());
}

namespace {

// The hint panel as it paints itself.
Snapshot PaintPanel(HWND overlay) {
    HWND panel = FindWindowExW(overlay, nullptr, L"TPanel_Hint", nullptr);
    return panel ? Paint(panel) : Snapshot{};
}

// The box around the red pixels of an area; empty (left > right) when none.
RECT RedBox(const Snapshot& shot, const RECT& area) {
    RECT box{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (shot.At(x, y) != kRed) continue;
            box = RECT{std::min(box.left, static_cast<LONG>(x)), std::min(box.top, static_cast<LONG>(y)),
                       std::max(box.right, static_cast<LONG>(x + 1)), std::max(box.bottom, static_cast<LONG>(y + 1))};
        }
    }
    return box;
}

int WhiteIn(const Snapshot& shot, const RECT& area) {
    int white = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) white += shot.At(x, y) == kWhite;
    }
    return white;
}

int RedIn(const Snapshot& shot, const RECT& area) {
    int red = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) red += shot.At(x, y) == kRed;
    }
    return red;
}

}  // namespace

TEST_F(OverlayPaint, HintBulletsAndKeyNamesAreRedDotsAndWords) {
    const auto language = kadrix::IniFile::Parse(
        u"[Hint]\nAllocateArea=Select an area\nDrawInArea=Hold Shift to draw\nEraseDrawn=Hold Ctrl to erase\n"
        u"SaveScreenshot=Press Enter to save\nCancelMakeScreenshot=Press Esc to cancel\n");
    // Switching twice must not stack anything up.
    windows.background.ApplyLanguage(language);
    windows.background.ApplyLanguage(language);
    ASSERT_TRUE(OpenAt(5, 5));
    const Snapshot shot = PaintPanel(overlay);
    ASSERT_GT(shot.width, 0);

    const auto& scene = windows.background.Scene();
    constexpr kadrix::PanelItem labels[5] = {kadrix::PanelItem::Hint1, kadrix::PanelItem::Hint2,
                                             kadrix::PanelItem::Hint3, kadrix::PanelItem::Hint4,
                                             kadrix::PanelItem::Hint5};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        const kadrix::Rect b = scene.Get(labels[i]).Bounds;
        // The bullet: the red pixels of the label's first cell form a filled
        // dot; an empty-box glyph would be an outline with a hollow middle.
        const int cell = scene.Metrics().HintFontHeight / 2;
        const RECT bulletCell{b.Left, b.Top, b.Left + cell, b.Top + scene.Metrics().HintFontHeight + 4};
        RECT red{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
        for (int y = bulletCell.top; y < bulletCell.bottom; ++y) {
            for (int x = bulletCell.left; x < bulletCell.right; ++x) {
                if (shot.At(x, y) != kRed) continue;
                red = RECT{std::min(red.left, static_cast<LONG>(x)), std::min(red.top, static_cast<LONG>(y)),
                           std::max(red.right, static_cast<LONG>(x)), std::max(red.bottom, static_cast<LONG>(y))};
            }
        }
        ASSERT_LE(red.left, red.right) << "no red bullet";
        EXPECT_EQ(shot.At((red.left + red.right) / 2, (red.top + red.bottom) / 2), kRed) << "the bullet is hollow";
        // The rest of the text is white, with the key name in red beyond the bullet.
        const RECT rest{b.Left + cell, b.Top, b.Left + b.Width, b.Top + b.Height};
        if (i == 0) {
            EXPECT_EQ(RedIn(shot, rest), 0) << "the first hint names no key";
        } else {
            EXPECT_GT(RedIn(shot, rest), 10) << "the key name is not red";
            // The red word lies exactly over the white one it colours: no white
            // of it shows inside the red, and the words before and after it
            // ("Hold" and "to draw") stay white on either side.
            const RECT word = RedBox(shot, rest);
            ASSERT_LT(word.left, word.right);
            EXPECT_EQ(WhiteIn(shot, word), 0) << "the red key name stands beside its word";
            EXPECT_GT(WhiteIn(shot, RECT{rest.left, word.top, word.left, word.bottom}), 10) << "no white word before it";
            EXPECT_GT(WhiteIn(shot, RECT{word.right, word.top, rest.right, word.bottom}), 10) << "no white word after it";
        }
    }
    SendMessageW(overlay, WM_HOTKEY, kadrix::kHotKeyEsc, 0);
}

namespace {

// Whether row y of the shot is white all across the panel.
bool WhiteAcross(const Snapshot& shot, const kadrix::Rect& panel, int y) {
    for (int x = panel.Left; x < panel.Right(); ++x) {
        if (shot.At(x, y) != kWhite) return false;
    }
    return true;
}

// Pumps the test's messages until the window surface shows what seen()
// looks for, at most five seconds; returns the last surface.
Snapshot SurfaceOnceSeen(HWND overlay, const std::function<bool(const Snapshot&)>& seen) {
    Snapshot shot;
    const auto deadline = kadrix::win::NowMs() + 5000;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        shot = WindowSurface(overlay);
    } while (!seen(shot) && kadrix::win::NowMs() < deadline);
    return shot;
}

}  // namespace

// The hint panel is a window of its own over the overlay: the guide lines
// crossing it must reach the screen with the rest of each frame.
TEST_F(OverlayPaint, TheGuideLinesCrossTheHintPanelOnScreen) {
    ASSERT_TRUE(OpenAt(5, 5));
    const kadrix::Rect panel = windows.background.Scene().Panel().Bounds;
    ASSERT_TRUE(windows.background.Scene().Panel().Visible);
    const int x = panel.Left + panel.Width / 3, first = panel.Top + panel.Height / 3,
              second = panel.Top + 2 * panel.Height / 3;

    Mouse(overlay, WM_MOUSEMOVE, x, first, 0);
    Snapshot shot = SurfaceOnceSeen(overlay, [&](const Snapshot& s) { return WhiteAcross(s, panel, first); });
    EXPECT_TRUE(WhiteAcross(shot, panel, first));
    Mouse(overlay, WM_MOUSEMOVE, x, second, 0);
    shot = SurfaceOnceSeen(overlay, [&](const Snapshot& s) { return WhiteAcross(s, panel, second); });
    EXPECT_TRUE(WhiteAcross(shot, panel, second));
    EXPECT_FALSE(WhiteAcross(shot, panel, first)) << "the line stayed where the cursor was";
    SendMessageW(overlay, WM_HOTKEY, kadrix::kHotKeyEsc, 0);
}

namespace {

// Where two snapshots differ: how many pixels, and the first of them.
std::string Differences(const Snapshot& a, const Snapshot& b) {
    size_t count = 0, first = 0;
    for (size_t i = a.pixels.size(); i-- > 0;) {
        if ((a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF)) {
            ++count;
            first = i;
        }
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels, the first at (" + std::to_string(first % a.width) + ", " +
           std::to_string(first / a.width) + ")";
}

}  // namespace

// Once the overlay shows, each frame's changed strips go straight onto the
// window: frame after frame, what stands there is what a whole repaint
// paints, with nothing left behind where the frame, its inside or a guide
// line moved away.
TEST_F(OverlayPaint, FramesPaintedStripByStripMatchAWholeRepaint) {
    ASSERT_TRUE(OpenAt(500, 400));
    for (int i = 0; i < 30; ++i) SendMessageW(overlay, WM_TIMER, TForm_Background::kTimerFormAppearance, 0);
    Mouse(overlay, WM_MOUSEMOVE, 520, 380, 0);
    Mouse(overlay, WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
    // Grows, shrinks, turns over its start point both ways and comes back,
    // the guide lines crossing the frame and its inside.
    const POINT path[] = {{700, 600}, {900, 650}, {650, 450}, {310, 205},
                          {150, 100}, {420, 90},  {260, 520}, {800, 300}};
    for (const POINT& p : path) {
        Mouse(overlay, WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
        const Snapshot whole = Paint(overlay);
        const Snapshot shown =
            SurfaceOnceSeen(overlay, [&](const Snapshot& s) { return Differences(s, whole).empty(); });
        EXPECT_EQ(Differences(shown, whole), "") << "after the move to (" << p.x << ", " << p.y << ")";
    }
    Mouse(overlay, WM_LBUTTONUP, 800, 300, 0);
    SendMessageW(overlay, WM_HOTKEY, kadrix::kHotKeyEsc, 0);
}

namespace {

bool RedAround(const Snapshot& shot, int x, int y) { return RedIn(shot, RECT{x - 1, y - 1, x + 2, y + 2}) > 0; }

}  // namespace

// The drawing timer samples the cursor every few milliseconds while the
// window is put on screen at most once per display frame: every sampled
// point must still be joined to the next, however fast the hand moves.
TEST_F(OverlayPaint, AFastShiftDragJoinsEverySampledPointAndIsPresentedPerFrame) {
    ASSERT_TRUE(OpenAt(100, 100));
    Mouse(overlay, WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
    Mouse(overlay, WM_MOUSEMOVE, 900, 700, MK_LBUTTON);
    Mouse(overlay, WM_LBUTTONUP, 900, 700, 0);
    ASSERT_EQ(windows.background.Scene().ScreenRegion().State, kadrix::srFinished);

    // A zigzag of far-apart samples: a lost one would cut a corner.
    std::vector<POINT> samples;
    for (int i = 0; i <= 40; ++i) samples.push_back({150 + i * 18, (i % 2) ? 250 : 600});
    SendMessageW(overlay, WM_KEYDOWN, VK_SHIFT, 0);
    const auto presentsBefore = windows.background.Painted().Presents;
    const double start = kadrix::win::NowMs();
    for (const POINT& p : samples) {
        SetCursorPos(p.x, p.y);
        SendMessageW(overlay, WM_TIMER, TForm_Background::kTimerDrawing, 0);
    }
    const double elapsed = kadrix::win::NowMs() - start;
    const auto presents = windows.background.Painted().Presents - presentsBefore;
    SendMessageW(overlay, WM_KEYUP, VK_SHIFT, 0);
    // A frame is about 16 ms; however long the loop took, no more presents
    // than frames it spanned, plus the one at its start.
    EXPECT_LE(presents, static_cast<unsigned long long>(elapsed / 16.0) + 2) << elapsed << " ms";

    // The last samples go out at the next frame.
    const POINT last = samples.back();
    const Snapshot shot = SurfaceOnceSeen(overlay, [&](const Snapshot& s) { return RedAround(s, last.x, last.y); });
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        const POINT a = samples[i], b = samples[i + 1];
        EXPECT_TRUE(RedAround(shot, a.x, a.y)) << "sample " << i;
        EXPECT_TRUE(RedAround(shot, (a.x + b.x) / 2, (a.y + b.y) / 2)) << "segment " << i << " to " << i + 1;
    }
    EXPECT_TRUE(RedAround(shot, last.x, last.y));
    SendMessageW(overlay, WM_HOTKEY, kadrix::kHotKeyEsc, 0);
}
