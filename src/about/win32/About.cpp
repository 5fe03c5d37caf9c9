/*
 * The About box: it builds its labels and close button, fills the version and build-date lines
 * from the running executable, and lays the controls out from a table in 96-DPI units scaled to
 * the window's DPI. Create makes the controls, gives them the built-in texts through SetVersion
 * and SetDateBuild, then hands the window's DPI to UseDpi. ApplyDpi builds the fonts for dpi_ and
 * lays out again, and so does ApplyLanguage, because new captions have new widths. The home-page
 * label is subclassed so that hovering swaps it to the hover font, and a click opens it in the
 * browser. The three owner-drawn header labels are painted from WM_DRAWITEM.
 */
#include "about/win32/About.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "about/PeImage.h"
#include "localisation/InterfaceTexts.h"
#include "win32/ErrorHandler.h"
#include "win32/WinText.h"

using namespace kadrix;
using namespace kadrix::win;

#ifndef KADRIX_HOME_PAGE
// The host that the link both shows and opens; a build can define this macro to give another.
#define KADRIX_HOME_PAGE "kadrix.example.org"
#endif

namespace {

// The client area in 96-DPI units; the width is also the width of the band at the top of the
// layout table.
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 266;
// The link label's control ID; HandleMessage matches WM_COMMAND's low word against it.
constexpr int kIdLink = 201;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The link's text colour, set in WM_CTLCOLORSTATIC.
constexpr COLORREF kLinkColour = RGB(0, 0, 255);
// The pointer width in bits: 32 in a 32-bit build, 64 in a 64-bit one, shown in the version line.
constexpr int kBits = static_cast<int>(sizeof(void*) * 8);
// Ours, not from the language file.
constexpr wchar_t kCopyright[] = L"\u00A9 2017\u20132026";
constexpr char kHomePage[] = KADRIX_HOME_PAGE;

// The height the control's text takes when wrapped at the control's width.
int WrappedHeight(HWND control) {
    // rc starts as the control's client rectangle, so DT_CALCRECT keeps its width and sets its
    // bottom to the height the wrapped text needs; a sentence that needs two lines gives twice the
    // line height.
    const std::wstring text = WindowText(control);
    RECT rc;
    GetClientRect(control, &rc);
    WindowDc dc(control);
    // DrawTextW measures with whatever font is selected into the DC, so the control's own font is
    // selected for the measuring.
    SelectObjectScope font(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rc,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT | DT_TOP);
    return rc.bottom - rc.top;
}

std::wstring TimeSeparator() {
    wchar_t separator[8] = L":";
    // The user's locale time separator, at most 7 characters plus the terminator; ":" when the
    // call fails.
    if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, separator, 8)) return L":";
    return separator;
}

}  // namespace

std::wstring TForm_About::HomePageHost() {
    // Each narrow character is widened as it stands, which gives the right text for an ASCII host
    // name.
    const std::string_view host(kHomePage);
    return std::wstring(host.begin(), host.end());
}

void TForm_About::Create(HWND owner) {
    // The window has to exist before the controls, because each control is added to Handle().
    CreateDialogWindow(L"TForm_About", L"О программе", kClientWidth, kClientHeight, owner);
    HWND hwnd = Handle();
    auto add = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id = 0) {
        return AddControl(hwnd, cls, text, style, id);
    };
    // The white texts on the band are painted by the window itself.
    Label_NameProgram = add(L"STATIC", L"Kadrix", SS_OWNERDRAW);
    Label_Version = add(L"STATIC", L"", SS_OWNERDRAW);
    Label_DateBuild = add(L"STATIC", L"", SS_OWNERDRAW);
    Label_Copyright = add(L"STATIC", kCopyright, SS_LEFT | SS_NOPREFIX);
    Label_Author = add(L"STATIC", L"Команда Kadrix", SS_LEFT | SS_NOPREFIX);
    Label_DescriptionProgram =
        add(L"STATIC", L"Kadrix - программа для быстрого снятия скриншотов с экрана.", SS_LEFT | SS_NOPREFIX);
    Label_HomePage = add(L"STATIC", L"Домашняя страница:", SS_RIGHT | SS_NOPREFIX);
    // SS_NOTIFY makes the static send STN_CLICKED with kIdLink, and HandleMessage turns that into
    // opening the page.
    Label_NameHomePage = add(L"STATIC", HomePageHost().c_str(), SS_LEFT | SS_NOPREFIX | SS_NOTIFY, kIdLink);
    // Subclass ID 1, with this as the reference data that LinkProc reads back; LinkProc removes
    // the subclass on WM_NCDESTROY.
    SetWindowSubclass(Label_NameHomePage, LinkProc, 1, reinterpret_cast<DWORD_PTR>(this));
    Button_Close = add(L"BUTTON", L"Закрыть", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);

    // The built-in texts; a language's come through these same two calls.
    SetVersion(L"Версия", L"бит");
    SetDateBuild(L"Сборка от");
    // The fonts come only after this, so the layouts done by the two calls above use the controls'
    // default font.
    UseDpi(WindowDpi(hwnd));
}

void TForm_About::SetVersion(const std::wstring& Version, const std::wstring& StrBit) {
    // The four version numbers of this executable; empty when the file has no version resource.
    const std::wstring file = GetVersionFile(ExePath(), L"%d.%d.%d.%d");
    SetWindowTextW(Label_Version, W(VersionLine(U(Version), U(file), kBits, U(StrBit))).c_str());
    // Without a window there is nothing to lay out yet, so the line can be set before Create.
    if (Handle()) LayOutControls();
}

void TForm_About::SetDateBuild(const std::wstring& Value) {
    // The build stamp is formatted with the user's own time separator.
    SetWindowTextW(Label_DateBuild, W(DateBuildLine(U(Value), GetDateTimeBuild(), U(TimeSeparator()))).c_str());
    if (Handle()) LayOutControls();
}

void TForm_About::ApplyLanguage(const IniFile& language) {
    auto text = [&](InterfaceText key) { return W(ReadText(language, key)); };
    using T = InterfaceText;
    // A key missing from the language file reads as empty here, because window texts have no
    // fallback.
    SetWindowTextW(Handle(), text(T::AboutProgram_Caption).c_str());
    SetWindowTextW(Label_NameProgram, text(T::AboutProgram_NameProgram).c_str());
    // Going through SetVersion re-reads the executable's version and builds the whole line in the
    // new language.
    SetVersion(text(T::AboutProgram_Version), text(T::AboutProgram_Bit));
    SetDateBuild(text(T::AboutProgram_DataBuild));
    SetWindowTextW(Label_Author, text(T::AboutProgram_Author).c_str());
    SetWindowTextW(Label_DescriptionProgram, text(T::AboutProgram_DescriptionProgram).c_str());
    SetWindowTextW(Label_HomePage, text(T::AboutProgram_HomePage).c_str());
    SetWindowTextW(Button_Close, text(T::AboutProgram_Close).c_str());
    // Captions of another width: the right-aligned labels and the author move.
    LayOutControls();
}

DateTime TForm_About::GetDateTimeBuild() {
    // The headers' page is always mapped; it tells how far the image goes.
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    // The size of the whole image comes from the headers alone; when it cannot be read, the zero
    // date-time is returned.
    const auto size = PeSizeOfImage(std::span(base, 4096));
    if (!size) return kZeroDateTime;
    // The resource section's stamp is read from the image as it is mapped in memory, not as it
    // lies in the file.
    const auto stamp = ResourceTimeDateStamp(std::span(base, *size), PeLayout::Mapped);
    return stamp ? DecodeDosDateTime(*stamp) : kZeroDateTime;
}

std::wstring TForm_About::GetVersionFile(const std::wstring& FileName, const std::wstring& Format) {
    DWORD ignored = 0;
    // First the size of the version block, then the block itself; 0 means no version resource, or
    // a file that cannot be read.
    const DWORD size = GetFileVersionInfoSizeW(FileName.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(FileName.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The root path "\\" gives VS_FIXEDFILEINFO; a block shorter than that structure counts as no
    // version.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof *info) {
        return {};
    }
    // dwFileVersionMS holds the first two numbers in its high and low words, dwFileVersionLS the
    // last two.
    return W(FormatFileVersion(info->dwFileVersionMS, info->dwFileVersionLS, U(Format)));
}

void TForm_About::ApplyDpi() {
    // Every font is rebuilt for the current dpi_; the link's two fonts differ only in the last
    // argument.
    font_ = UiFont(11, dpi_);
    boldFont_ = UiFont(11, dpi_, true);
    nameFont_ = UiFont(16, dpi_, true);
    linkFont_ = UiFont(11, dpi_);
    linkHoverFont_ = UiFont(11, dpi_, false, true);
    auto set = [](HWND control, const Font& font) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    };
    for (HWND c : {Label_Version, Label_DateBuild, Label_DescriptionProgram, Label_HomePage, Button_Close}) set(c, font_);
    for (HWND c : {Label_Copyright, Label_Author}) set(c, boldFont_);
    set(Label_NameProgram, nameFont_);
    set(Label_NameHomePage, linkHovered_ ? linkHoverFont_ : linkFont_);
    // WM_SETFONT above asks for no repaint; the layout ends with one redraw of everything.
    LayOutControls();
}

void TForm_About::LayOutControls() {
    SizeForDpi();
    // Places in 96-DPI units; labels take the size of their text, the two
    // right-aligned ones growing to the left.
    const ControlPlace table[] = {
        {&Image_Background, 0, 0, kClientWidth, 65},
        {&Image_Icon, 8, 8, 48, 48},
        {&Label_NameProgram, 64, 12, 0, 0, Fit::Label},
        {&Label_Version, 64, 39, 0, 0, Fit::Label},
        {&Label_DateBuild, 412, 39, 0, 0, Fit::RightLabel},
        {&Label_Copyright, 8, 77, 0, 0, Fit::Label},
        {&Label_Author, 88, 77, 0, 0, Fit::Label},
        {&Label_DescriptionProgram, 8, 96, 404, 13},
        {&Label_HomePage, 114, 115, 0, 0, Fit::RightLabel},
        {&Label_NameHomePage, 120, 115, 0, 0, Fit::Label},
        {&Button_Close, 332, 233, 80, 25},
    };
    // The fixed places; the corrections below work on the rectangles that LayOut has produced.
    LayOut(table, dpi_);
    // The author follows the copyright where a font draws that wider than its 80 pixels.
    const RECT copyright = RectInRoot(Label_Copyright);
    const RECT author = RectInRoot(Label_Author);
    if (author.left < copyright.right + ScaleTo(4, dpi_)) {
        SetWindowPos(Label_Author, nullptr, copyright.right + ScaleTo(4, dpi_), author.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A version line and a date line too long to share their row (Spanish):
    // the two go one above the other at the foot of the band, the date still
    // right-aligned, both still on the band.
    const RECT version = RectInRoot(Label_Version);
    const RECT date = RectInRoot(Label_DateBuild);
    if (date.left < version.right + ScaleTo(8, dpi_)) {
        const int versionHeight = version.bottom - version.top;
        // The date sits 2 pixels above the band's foot and the version directly above it: at 96
        // DPI, with a band bottom of 65 and both labels 13 tall, the date's top is 50 and the
        // version's 37.
        const int dateTop = RectInRoot(Image_Background).bottom - ScaleTo(2, dpi_) - (date.bottom - date.top);
        SetWindowPos(Label_Version, nullptr, version.left, dateTop - versionHeight, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(Label_DateBuild, nullptr, date.left, dateTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A caption too long for the room left of the link moves the pair right,
    // keeping the 6-pixel gap, rather than leaving the window.
    const RECT homePage = RectInRoot(Label_HomePage);
    const int margin = ScaleTo(8, dpi_);
    // The caption grows to the left; if it starts at x -20 at 96 DPI, the shift is 28, and both
    // labels move by it so the gap between them (120 - 114) is kept.
    if (homePage.left < margin) {
        const int shift = margin - homePage.left;
        for (HWND c : {Label_HomePage, Label_NameHomePage}) {
            const RECT rc = RectInRoot(c);
            SetWindowPos(c, nullptr, rc.left + shift, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The description wraps: a language whose sentence needs a second line
    // gets it, and the home-page row moves down by as much.
    RECT rc = RectInRoot(Label_DescriptionProgram);
    // At least one line high even for an empty text, since the wrapped height of nothing is 0.
    const int needed = std::max(LineHeight(Label_DescriptionProgram), WrappedHeight(Label_DescriptionProgram));
    if (rc.bottom - rc.top < needed) {
        SetWindowPos(Label_DescriptionProgram, nullptr, 0, 0, rc.right - rc.left, needed,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The home-page row goes to 6 pixels below the description's new bottom: at 96 DPI, with a
        // top of 96 and a needed height of 26, the shift is 96 + 26 - 115 + 6 = 13, moving the row
        // to 128.
        const int shift = rc.top + needed - RectInRoot(Label_HomePage).top + ScaleTo(6, dpi_);
        // A row that already lies low enough, for example after a caption shift, is left where it
        // is.
        if (shift > 0) {
            for (HWND c : {Label_HomePage, Label_NameHomePage}) {
                const RECT place = RectInRoot(c);
                SetWindowPos(c, nullptr, place.left, place.top + shift, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    // One repaint after all the moves, rather than one per control.
    RedrawAll();
}

void TForm_About::LabelMouseMove() {
    // Only on entry: the hover font is set once, and one WM_MOUSELEAVE is asked for, since
    // TrackMouseEvent has to be armed again after each leave.
    if (!linkHovered_) {
        linkHovered_ = true;
        SendMessageW(Label_NameHomePage, WM_SETFONT, reinterpret_cast<WPARAM>(linkHoverFont_.Get()), TRUE);
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Label_NameHomePage, 0};
        TrackMouseEvent(&track);
    }
    // The cursor is set on every move, hovered or not.
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
}

void TForm_About::LabelMouseLeave() {
    linkHovered_ = false;
    SendMessageW(Label_NameHomePage, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_.Get()), TRUE);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void TForm_About::Label_NameHomePageClick() {
    // A browser that does not open is not reported.
    const std::wstring address = L"http://" + WindowText(Label_NameHomePage);
    ShellExecuteW(Handle(), L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Hides without destroying, so the same window and its texts serve the next time it is shown.
void TForm_About::Button_CloseClick() { ShowWindow(Handle(), SW_HIDE); }

LRESULT CALLBACK TForm_About::LinkProc(HWND link, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    auto* form = reinterpret_cast<TForm_About*>(self);
    switch (msg) {
    case WM_MOUSEMOVE:
        // Both mouse messages are answered here and do not reach the static's own procedure.
        Guarded([&] { form->LabelMouseMove(); });
        return 0;
    case WM_MOUSELEAVE:
        Guarded([&] { form->LabelMouseLeave(); });
        return 0;
    case WM_SETCURSOR:
        // Answering WM_SETCURSOR stops the default handling from putting back the class cursor
        // while the mouse is over the link.
        SetCursor(LoadCursorW(nullptr, form->linkHovered_ ? IDC_HAND : IDC_ARROW));
        return TRUE;
    case WM_NCDESTROY:
        // The subclass is removed as the control goes away, and the message still reaches the
        // default processing below.
        RemoveWindowSubclass(link, LinkProc, 1);
        break;
    }
    return DefSubclassProc(link, msg, wParam, lParam);
}

LRESULT TForm_About::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // The close button (IDOK) and IDCANCEL both only hide the box.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            Button_CloseClick();
            return 0;
        }
        if (LOWORD(wParam) == kIdLink && HIWORD(wParam) == STN_CLICKED) {
            Label_NameHomePageClick();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The only owner-drawn controls are the three static header labels, and all three go to
        // PaintHeaderPiece.
        if (item->CtlType == ODT_STATIC) {
            PaintHeaderPiece(*item, {Label_NameProgram, Label_Version, Label_DateBuild});
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == Label_NameHomePage) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kLinkColour);
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // A system colour brush belongs to the system and is not freed by the window.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_CLOSE:
        // Closing from the title bar hides the box, the same as the button.
        Button_CloseClick();
        return 0;
    }
    return DialogWindow::HandleMessage(msg, wParam, lParam);
}
