// The settings window and the About box in-process under Wine: the hot-key
// letter, the format group, every way of closing, the folder chooser's
// result, the link's hover state, and the layout (nothing cut off, outside or
// overlapping) at several display scales with the texts of every shipped
// language.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "KadrixVersion.h"
#include "shell/win32/ProgramWindows.h"
#include "support/TempFolder.h"
#include "support/WindowTree.h"
#include "win32/ErrorHandler.h"
#include "win32/Files.h"

using namespace kadrix;

namespace {

using testsupport::ClassOf;
using testsupport::Descendants;
using testsupport::Text;

// Returns the first descendant, in the order Descendants yields them, that match accepts, or
// nullptr when none does; callers check for nullptr before using the handle.
HWND FindControl(HWND root, const std::function<bool(HWND)>& match) {
    for (HWND c : Descendants(root)) {
        if (match(c)) return c;
    }
    return nullptr;
}

HWND ByText(HWND root, const wchar_t* cls, const std::wstring& text) {
    // The class name is compared without regard to case, so "Button" also finds a class registered
    // as "BUTTON"; the text must match exactly.
    return FindControl(root, [&](HWND c) { return lstrcmpiW(ClassOf(c).c_str(), cls) == 0 && Text(c) == text; });
}

// The one centred edit: the upload address and key edits are not.
HWND HotKeyEdit(HWND settings) {
    return FindControl(settings, [](HWND c) {
        const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
        // A read-only centred edit is passed over, so only the editable centred edit counts.
        return lstrcmpiW(ClassOf(c).c_str(), L"Edit") == 0 && !(style & ES_READONLY) && (style & ES_CENTER);
    });
}

// Runs the messages waiting, the way the program's loop does.
void Pump(ProgramWindows& forms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message that either window's dialog handling consumes is not dispatched again; only
        // the rest is translated and dispatched.
        if (!IsDialogMessageW(forms.settings.Handle(), &msg) && !IsDialogMessageW(forms.about.Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

std::string SettingsFile(const testsupport::TempFolder& folder) {
    // A missing or unreadable file gives an empty string, so every later find fails and the
    // failure message prints nothing.
    return kadrix::win::ReadFileBytes(folder.Path() + L"Settings.ini").value_or("");
}

// Every shipped language file; returns how many.
int CopyLanguages(const testsupport::TempFolder& folder) {
    // The source folder is reached through drive Z:, which Wine maps to the root of the host file
    // system; the narrow KADRIX_SOURCE_DIR macro is widened with _CRT_WIDE to join the wide path.
    const std::wstring from = std::wstring(L"Z:") + _CRT_WIDE(KADRIX_SOURCE_DIR) + L"\\Languages\\";
    const std::wstring to = folder.Path() + L"Languages\\";
    CreateDirectoryW(to.c_str(), nullptr);
    int copied = 0;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((from + L"*.ini").c_str(), &found);
    // With no matching file the count is 0, which makes the caller's ASSERT_GE fail.
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // FALSE lets the copy overwrite a file of the same name; only successful copies are
        // counted.
        if (CopyFileW((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), FALSE)) ++copied;
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return copied;
}

TEST(SettingsWindow, HotKeyEditTakesOnlyTheLettersOfTheKeys) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    HWND edit = HotKeyEdit(forms.settings.Handle());
    ASSERT_NE(edit, nullptr);
    // The cases run in order on one edit, so each expects the text the earlier ones left: the five
    // after "k gives K" must all still show "K". The Cyrillic case shows the letter is taken from
    // the key code, not the typed character. The value 0x16 is the character Ctrl+V produces.
    struct Case {
        const char* name;
        WPARAM key;      // 0: no key-down, only the character
        wchar_t typed;   // 0: no character follows
        const wchar_t* shown;
    } cases[] = {
        {"k gives K", 'K', L'k', L"K"},
        {"5 changes nothing", '5', L'5', L"K"},
        {"Backspace changes nothing", VK_BACK, L'\b', L"K"},
        {"Delete changes nothing", VK_DELETE, 0, L"K"},
        {"arrows change nothing", VK_LEFT, 0, L"K"},
        {"a function key changes nothing", VK_F5, 0, L"K"},
        {"a Cyrillic layout still gives the Latin letter", 'D', L'\x0432', L"D"},
        {"a typed character alone changes nothing", 0, L'z', L"D"},
        {"a pasted text changes nothing", 0, 0x16, L"D"},
    };
    for (const Case& c : cases) {
        // An lParam of 1 means a repeat count of one.
        if (c.key) SendMessageW(edit, WM_KEYDOWN, c.key, 1);
        if (c.typed) SendMessageW(edit, WM_CHAR, c.typed, 1);
        EXPECT_EQ(Text(edit), c.shown) << c.name;
    }
    // A real paste must not change the text either, whatever the clipboard holds.
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), L"D");
    // The stored hot key is the key's code, here 'D'.
    EXPECT_EQ(forms.settings.GetHotKey2(), 'D');
}

TEST(SettingsWindow, EnterInTheHotKeyEditClosesAndApplies) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    forms.settings.Show();
    HWND edit = HotKeyEdit(forms.settings.Handle());
    SetFocus(edit);
    // Posted, not sent, so the keys pass through Pump and its dialog handling, as they would from
    // the keyboard.
    PostMessageW(edit, WM_KEYDOWN, 'J', 1);
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    Pump(forms);
    EXPECT_FALSE(forms.settings.Visible());
    // 74 is the code of 'J', so this line shows the new key was written to Settings.ini.
    EXPECT_NE(SettingsFile(folder).find("HotKey2=74"), std::string::npos) << SettingsFile(folder);
    // Applied: the system holds Ctrl+J for the overlay now.
    EXPECT_FALSE(RegisterHotKey(nullptr, 0x7300, MOD_CONTROL, 'J'));
    // Releases the key in case the registration above did succeed.
    UnregisterHotKey(nullptr, 0x7300);
}

TEST(SettingsWindow, FormatGroupEnabledExactlyWhileSavingToFile) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    HWND settings = forms.settings.Handle();
    // The controls are found by their default Russian captions, because no language file has been
    // copied into this folder.
    HWND saveInFile = ByText(settings, L"Button", L"Сохранять скриншот в файл");
    HWND bmp = ByText(settings, L"Button", L"Bmp");
    HWND jpeg = ByText(settings, L"Button", L"Jpeg");
    HWND group = ByText(settings, L"Button", L" Формат для сохранения в файл ");
    ASSERT_TRUE(saveInFile && bmp && jpeg && group);
    // Saving to a file starts switched on, so the first click on the check box below turns it off.
    ASSERT_TRUE(forms.settings.GetSaveInFile());
    SendMessageW(bmp, BM_CLICK, 0, 0);
    // Choosing Bmp gives format 1.
    EXPECT_EQ(forms.settings.GetFormatSaveInFile(), 1);

    SendMessageW(saveInFile, BM_CLICK, 0, 0);
    EXPECT_FALSE(forms.settings.GetSaveInFile());
    for (HWND c : {group, jpeg, bmp}) EXPECT_FALSE(IsWindowEnabled(c));
    EXPECT_EQ(forms.settings.GetFormatSaveInFile(), 1) << "the choice stays while the group is off";
    // Closing writes Settings.ini, which is read right after.
    forms.settings.Close();
    const std::string file = SettingsFile(folder);
    EXPECT_NE(file.find("SaveInFile=0"), std::string::npos) << file;
    EXPECT_NE(file.find("FormatSaveInFile=1"), std::string::npos) << file;

    // A second click turns saving to a file back on, and the whole group must come back enabled
    // with it.
    SendMessageW(saveInFile, BM_CLICK, 0, 0);
    for (HWND c : {group, jpeg, bmp}) EXPECT_TRUE(IsWindowEnabled(c));
}

TEST(SettingsWindow, EveryWayOfClosingAppliesAndSavesLikeClose) {
    // Each closing route gets its own folder and windows. The three saved files must agree apart
    // from the SavePath line.
    struct Way {
        const char* name;
        std::function<void(ProgramWindows&)> close;
    } ways[] = {
        {"Close button", [](ProgramWindows& f) {
             SendMessageW(ByText(f.settings.Handle(), L"Button", L"Закрыть"), BM_CLICK, 0, 0);
         }},
        {"close box", [](ProgramWindows& f) { SendMessageW(f.settings.Handle(), WM_CLOSE, 0, 0); }},
        {"system close command", [](ProgramWindows& f) {
             SendMessageW(f.settings.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
         }},
    };
    std::string first;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const testsupport::TempFolder folder;
        ProgramWindows forms(folder.Path());
        forms.settings.Show();
        HWND settings = forms.settings.Handle();
        // The same three changes are made each time: the guide lines are turned off (ShowLine=0),
        // Shift becomes the modifier, and Q becomes the key. 81 is the code of 'Q', and Shift+Q
        // must then be held by the program.
        SendMessageW(ByText(settings, L"Button", L"Показывать направляющие линии"), BM_CLICK, 0, 0);
        SendMessageW(ByText(settings, L"Button", L"Shift"), BM_CLICK, 0, 0);
        SendMessageW(HotKeyEdit(settings), WM_KEYDOWN, 'Q', 1);
        way.close(forms);
        Pump(forms);
        EXPECT_FALSE(forms.settings.Visible());
        std::string file = SettingsFile(folder);
        EXPECT_NE(file.find("ShowLine=0"), std::string::npos) << file;
        EXPECT_NE(file.find("HotKey2=81"), std::string::npos) << file;
        EXPECT_FALSE(RegisterHotKey(nullptr, 0x7301, MOD_SHIFT, 'Q')) << "Shift+Q not applied";
        UnregisterHotKey(nullptr, 0x7301);
        // Each run has its own folder, the default save path.
        const size_t path = file.find("SavePath=");
        ASSERT_NE(path, std::string::npos);
        // Cuts from "SavePath=" to the next carriage return, keeping the line ending. If there is
        // no carriage return, the cut runs to the end of the file.
        file.erase(path, file.find('\r', path) - path);
        // The first run's file is the reference for the others.
        if (first.empty()) first = file;
        EXPECT_EQ(file, first);
    }
}

TEST(SettingsWindow, FolderChooserResultGetsOneTrailingBackslash) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    struct Case {
        std::optional<std::wstring> chosen;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\Shots", L"C:\\Shots\\"},
        {L"D:\\", L"D:\\"},
        {std::nullopt, L"D:\\"},  // cancelled: nothing changes
        {L"C:\\My Shots\\2025", L"C:\\My Shots\\2025\\"},
    };
    for (const Case& c : cases) {
        // A chosen folder gets a backslash only when it lacks one, so "D:\\" stays as it is.
        // Cancelling (nullopt) leaves the path from the previous case.
        forms.settings.TakeSelectedFolder(c.chosen);
        EXPECT_EQ(forms.settings.GetSavePath(), c.path);
    }
}

TEST(SettingsWindow, ShowingAgainKeepsThePageAndCentres) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    forms.settings.Show();
    HWND tabs = FindControl(forms.settings.Handle(), [](HWND c) { return ClassOf(c) == L"SysTabControl32"; });
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(forms.settings.VisiblePage(), 0);
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    // TCM_SETCURSEL does not notify the parent, so the TCN_SELCHANGE notification is built and
    // sent by hand to make the window switch pages.
    NMHDR change{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(forms.settings.Handle(), WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
    ASSERT_EQ(forms.settings.VisiblePage(), 1);
    forms.settings.Close();
    // The window is moved to (3, 4) while hidden, so the check below shows that Show centres it
    // again.
    SetWindowPos(forms.settings.Handle(), nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    forms.settings.Show();
    EXPECT_EQ(forms.settings.VisiblePage(), 1);
    RECT rc;
    GetWindowRect(forms.settings.Handle(), &rc);
    // Centring uses integer division: a 700-pixel-wide window on a 1024-pixel screen goes to x =
    // 162.
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2);
    // Showing the window again also puts the focus on the Close button.
    EXPECT_EQ(GetFocus(), ByText(forms.settings.Handle(), L"Button", L"Закрыть"));
}

TEST(AboutBox, LinkUnderlinesAndShowsTheHandOnlyWhileTheMouseIsOver) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    forms.about.Show();
    HWND link = ByText(forms.about.Handle(), L"Static", TForm_About::HomePageHost());
    ASSERT_NE(link, nullptr);
    auto underlined = [&] {
        LOGFONTW font{};
        // Reads the font the link uses right now, so a change in underline means the link was
        // given a different font.
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)), sizeof font, &font);
        return font.lfUnderline != 0;
    };
    EXPECT_FALSE(underlined());
    SendMessageW(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    // The cursor is chosen on WM_SETCURSOR, so the hand can only be checked after this message
    // follows the move.
    SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_TRUE(forms.about.LinkHovered());
    EXPECT_TRUE(underlined());
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    // Leaving ends the hover, and the next WM_SETCURSOR must give the arrow back.
    SendMessageW(link, WM_MOUSELEAVE, 0, 0);
    SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_FALSE(forms.about.LinkHovered());
    EXPECT_FALSE(underlined());
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST(AboutBox, VersionAndDateLines) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    HWND about = forms.about.Handle();
    // The test executable carries the program's version resource.
    EXPECT_NE(ByText(about, L"Static", L"Версия " KADRIX_VERSION_TEXT L" (64-бит)"), nullptr);
    forms.about.SetDateBuild(L"D");
    // The date line must start with the string that was set, followed by a space, and be 21
    // characters long in all.
    EXPECT_NE(FindControl(about, [](HWND c) { return Text(c).rfind(L"D ", 0) == 0 && Text(c).size() == 21; }),
              nullptr);
}

// ---- layout at several scales ---------------------------------------------

std::string Utf8(const std::wstring& text) {
    // One UTF-16 unit never needs more than 3 UTF-8 bytes, so this buffer is large enough. It is
    // then cut to the byte count written; a failed conversion leaves an empty string.
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

// Every control inside its parent's client area and the window's; every
// caption no wider than its control.
std::vector<std::wstring> LayoutProblems(HWND window, UINT dpi) {
    std::vector<std::wstring> problems;
    RECT client;
    GetClientRect(window, &client);
    for (HWND c : Descendants(window)) {
        RECT rc;
        GetWindowRect(c, &rc);
        // Never shown: the list of language files, the page control's scroll arrows.
        if (!(GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE)) continue;
        const std::wstring name = ClassOf(c) + L" \"" + Text(c) + L"\"";
        RECT inParent = rc;
        // The RECT is mapped as two points, turning screen coordinates into the parent's client
        // coordinates.
        MapWindowPoints(HWND_DESKTOP, GetParent(c), reinterpret_cast<POINT*>(&inParent), 2);
        RECT parent;
        GetClientRect(GetParent(c), &parent);
        RECT inWindow = rc;
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&inWindow), 2);
        const bool isCombo = ClassOf(c) == L"ComboBox";  // its height counts the closed box only
        // Left and top are checked against the parent only; against the window's client area only
        // right and bottom are checked.
        if (inParent.left < 0 || inParent.top < 0 || inParent.right > parent.right ||
            (!isCombo && inParent.bottom > parent.bottom) || inWindow.right > client.right ||
            (!isCombo && inWindow.bottom > client.bottom)) {
            problems.push_back(name + L" lies outside");
        }
        const std::wstring text = Text(c);
        // Empty captions and edit texts are not measured for width.
        if (text.empty() || ClassOf(c) == L"Edit") continue;
        HDC dc = GetDC(c);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        // A word-wrapping label may take more lines, as long as they all show.
        const LONG staticStyle = GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK;
        bool wrappedWhole = false;
        if (ClassOf(c) == L"Static" && (staticStyle == SS_LEFT || staticStyle == SS_CENTER)) {
            RECT wrapped{0, 0, rc.right - rc.left, 0};
            // Wraps the label at the control's width. If the wrapped text fits in both width and
            // height, a one-line extent wider than the control is not a problem.
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            wrappedWhole = wrapped.right <= rc.right - rc.left && wrapped.bottom <= rc.bottom - rc.top;
        }
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        const LONG style = GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK;
        const bool check = ClassOf(c) == L"Button" &&
                           (style == BS_AUTOCHECKBOX || style == BS_AUTORADIOBUTTON || style == BS_CHECKBOX);
        // Leaves room for the check or radio mark, 13 pixels at 96 DPI, scaled and rounded by
        // MulDiv: at 144 DPI it is 20. A 200-pixel check box then has 180 pixels for its caption.
        const LONG room = (rc.right - rc.left) - (check ? MulDiv(13, static_cast<int>(dpi), 96) : 0);
        if (extent.cx > room && !wrappedWhole) problems.push_back(name + L" cut off: " + std::to_wstring(extent.cx) + L" > " +
                                                 std::to_wstring(room));
    }
    return problems;
}

// No two sibling controls overlap, unless one holds the other whole: a group
// box, a page, the header band or a panel holding what lies on it.
std::vector<std::wstring> OverlapProblems(HWND window) {
    std::vector<std::wstring> problems;
    std::vector<HWND> shown;
    for (HWND c : Descendants(window)) {
        // Hidden controls take no part in the overlap check.
        if (GetWindowLongPtrW(c, GWL_STYLE) & WS_VISIBLE) shown.push_back(c);
    }
    const auto holds = [](const RECT& outer, const RECT& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
               outer.bottom >= inner.bottom;
    };
    // Each pair is checked once (j > i), and only controls with the same parent are compared.
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            if (GetParent(shown[i]) != GetParent(shown[j])) continue;
            RECT a, b, both;
            GetWindowRect(shown[i], &a);
            GetWindowRect(shown[j], &b);
            // IntersectRect treats rectangles that only share an edge as not meeting. Holding
            // allows equal edges, so a control exactly filling its group box is accepted.
            if (!IntersectRect(&both, &a, &b) || holds(a, b) || holds(b, a)) continue;
            problems.push_back(ClassOf(shown[i]) + L" \"" + Text(shown[i]) + L"\" overlaps " + ClassOf(shown[j]) +
                               L" \"" + Text(shown[j]) + L"\"");
        }
    }
    return problems;
}

void ChangeDpi(HWND window, UINT dpi) {
    RECT rc;
    GetWindowRect(window, &rc);
    // Passes the window's current rectangle as the suggested one. The window is then expected to
    // size its client area itself, which the caller checks.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rc));
}

TEST(DialogLayout, NothingClippedOrOutsideAtEveryScaleInEveryLanguage) {
    const testsupport::TempFolder folder;
    const int shipped = CopyLanguages(folder);
    // At least six language files must have been copied.
    ASSERT_GE(shipped, 6);
    ProgramWindows forms(folder.Path());
    HWND settings = forms.settings.Handle();
    HWND combo = FindControl(settings, [](HWND c) { return ClassOf(c) == L"ComboBox"; });
    ASSERT_NE(combo, nullptr);
    const int languages = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // The language list must offer exactly the files copied.
    ASSERT_EQ(languages, shipped);
    for (int language = 0; language < languages; ++language) {
        SendMessageW(combo, CB_SETCURSEL, language, 0);
        // CB_SETCURSEL does not notify the parent, so the selection change is sent to the settings
        // window by hand to load that language.
        SendMessageW(settings, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        // These are 100%, 125%, 150% and 200% display scales.
        for (UINT dpi : {96u, 120u, 144u, 192u}) {
            for (const auto& [window, width, height] :
                 {std::tuple{settings, 674, 406}, std::tuple{forms.about.Handle(), 420, 266}}) {
                wchar_t name[64] = {};
                SendMessageW(combo, CB_GETLBTEXT, language, reinterpret_cast<LPARAM>(name));
                SCOPED_TRACE(Utf8(name) + ", " + std::to_string(dpi) + " DPI, " +
                             (window == settings ? "settings" : "About"));
                ChangeDpi(window, dpi);
                RECT client;
                GetClientRect(window, &client);
                // The client size is the 96-DPI size scaled by MulDiv: at 144 DPI the settings
                // window must be 1011 by 609.
                EXPECT_EQ(client.right, MulDiv(width, static_cast<int>(dpi), 96));
                EXPECT_EQ(client.bottom, MulDiv(height, static_cast<int>(dpi), 96));
                // Each problem is reported as its own failure, and the loops go on to the next
                // window, scale and language.
                for (const std::wstring& p : LayoutProblems(window, dpi)) {
                    ADD_FAILURE() << Utf8(p);
                }
                for (const std::wstring& p : OverlapProblems(window)) {
                    ADD_FAILURE() << Utf8(p);
                }
            }
        }
    }
}

}  // namespace
