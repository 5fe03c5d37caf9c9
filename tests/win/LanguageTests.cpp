// The language picker and ApplyLanguage in-process under Wine: every shipped
// language listed with its own flag, a damaged flag that costs only that
// flag, and the texts a language file puts on the settings window and the
// About box.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <png.h>

#include "KadrixVersion.h"
#include "image/Png.h"
#include "image/Scale32.h"
#include "localisation/InterfaceTexts.h"
#include "overlay/HotKeys.h"
#include "shell/win32/ProgramWindows.h"
#include "support/TempFolder.h"
#include "support/WindowTree.h"
#include "win32/ErrorHandler.h"
#include "win32/Files.h"

using namespace kadrix;

namespace {

using testsupport::ClassOf;
using testsupport::DescendantOfClass;
using testsupport::Descendants;
using testsupport::Text;

using kadrix::InterfaceText;
using kadrix::kHotKeyEsc;
using kadrix::kHotKeyScreenshot;

// _CRT_WIDE widens KADRIX_SOURCE_DIR, so the macro must expand to a string literal.
std::wstring SourceLanguages() { return std::wstring(L"Z:") + _CRT_WIDE(KADRIX_SOURCE_DIR) + L"\\Languages\\"; }

std::string Utf8(const std::wstring& text) {
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for two
    // units, so size*3 always fits. For example, "Русский" has 7 units, so the buffer is 22 bytes
    // and the result is resized to 14. A failed conversion returns 0 and gives an empty string.
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failing ASSERT here returns only from this helper; the calling test carries on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The shipped language files, as the program's folder search finds them.
std::vector<std::wstring> ShippedLanguages() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // Names come back in folder order, unsorted; callers that compare the list use a set.
    HANDLE h = FindFirstFileW((SourceLanguages() + L"*.ini").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Copies language files and their flags into the test's own Languages folder.
void CopyLanguages(const testsupport::TempFolder& folder, const std::vector<std::wstring>& names) {
    // The Languages folder with a Flags subfolder inside goes under the folder later passed to
    // ProgramWindows.
    const std::wstring to = folder.Path() + L"Languages\\";
    CreateDirectoryW(to.c_str(), nullptr);
    CreateDirectoryW((to + L"Flags\\").c_str(), nullptr);
    for (const std::wstring& name : names) {
        ASSERT_TRUE(CopyFileW((SourceLanguages() + name).c_str(), (to + name).c_str(), FALSE)) << Utf8(name);
        // Drops the four characters of ".ini" and adds ".png", so German.ini pairs with
        // Flags\German.png.
        const std::wstring flag = L"Flags\\" + name.substr(0, name.size() - 4) + L".png";
        ASSERT_TRUE(CopyFileW((SourceLanguages() + flag).c_str(), (to + flag).c_str(), FALSE)) << Utf8(flag);
    }
}

void WriteSettings(const testsupport::TempFolder& folder, const std::string& languageFile) {
    // The file starts with the UTF-8 byte order mark; languageFile is inserted as raw bytes into
    // LanguageFile under [Main].
    WriteBytes(folder.Path() + L"Settings.ini", "\xEF\xBB\xBF[Main]\r\nLanguageFile=" + languageFile + "\r\n");
}

std::wstring ListText(HWND control, UINT lenMsg, UINT textMsg, int index) {
    const auto length = SendMessageW(control, lenMsg, index, 0);
    // A negative length is the list's error value for a bad index, and it yields an empty string;
    // the extra unit leaves room for the terminator before trimming.
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(control, textMsg, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// Paints picker item `index` into a bitmap through the settings window's own
// handler and returns the pixel at (x, y).
COLORREF PaintedItemPixel(ProgramWindows& forms, HWND combo, int index, UINT state, int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The 212 x 20 bitmap matches rcItem below, so the handler paints the whole item into it.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 212, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = state;
    item.hwndItem = combo;
    item.hDC = dc;
    item.rcItem = {0, 0, 212, 20};
    // WM_DRAWITEM goes to the settings window, the combo's parent, which handles the owner drawing
    // into item.hDC.
    SendMessageW(forms.settings.Handle(), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    const COLORREF pixel = GetPixel(dc, x, y);
    // The bitmap is deselected before it is deleted, since GDI will not delete an object that is
    // still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixel;
}

// A valid PNG of 4096 x 4096 grey pixels: 64 MiB once decoded, a few KB as a file.
std::string HugePng() {
    std::vector<std::uint8_t> pixels(size_t{4096} * 4096, 0x80);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4096;
    image.height = 4096;
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size needed; the second writes the image,
    // and resize trims to the size actually written.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// The colour the flag's own picture has at (x, y) of the 24 x 20 cell.
COLORREF FlagPixel(const std::wstring& flagPath, int x, int y) {
    // Decodes and scales the flag to the 24 x 20 cell independently of the picker; pixels are
    // stored blue, green, red, hence the reversed bytes. A missing file reads as empty bytes.
    const kadrix::Image32 cell = kadrix::ScaleImage32(kadrix::DecodePng(kadrix::win::ReadFileBytes(flagPath).value_or("")), 24, 20);
    const std::uint8_t* p = cell.Pixel(x, y);
    return RGB(p[2], p[1], p[0]);
}

TEST(LanguagePicker, ListsEveryShippedLanguageWithItsOwnFlag) {
    const testsupport::TempFolder folder;
    const std::vector<std::wstring> shipped = ShippedLanguages();
    // Requiring at least six languages fails the test outright when the source Languages folder is
    // not found and the list comes back empty.
    ASSERT_GE(shipped.size(), 6u);
    CopyLanguages(folder, shipped);
    // Neither a folder named like a language file nor a file of another
    // extension is a language; a file without its name is "Русский", flagless.
    CreateDirectoryW((folder.Path() + L"Languages\\Folder.ini").c_str(), nullptr);
    WriteBytes(folder.Path() + L"Languages\\Notes.ini.txt", "[Main]\r\nLanguage=Notes\r\n");
    // The file has a byte order mark but no [Main] Language key, and there is no flag for it, so
    // its entry falls back to the name and blank cell checked below.
    WriteBytes(folder.Path() + L"Languages\\NONAME.INI", "\xEF\xBB\xBF[Hint]\r\nAllocateArea=x\r\n");
    WriteSettings(folder, "English.ini");
    ProgramWindows forms(folder.Path());
    HWND combo = DescendantOfClass(forms.settings.Handle(), L"ComboBox");
    HWND files = DescendantOfClass(forms.settings.Handle(), L"ListBox");
    ASSERT_TRUE(combo && files);
    // Without the owner-drawn style the combo would never ask for WM_DRAWITEM, and the painting
    // below would test nothing.
    EXPECT_TRUE(GetWindowLongPtrW(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED);

    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    // One entry for each shipped file plus NONAME.INI; the folder and the .txt file add none.
    ASSERT_EQ(count, static_cast<int>(shipped.size()) + 1);
    // The hidden list box holds file names in step with the combo's display names, so index i
    // names the same language in both.
    ASSERT_EQ(SendMessageW(files, LB_GETCOUNT, 0, 0), count) << "the two lists out of step";
    std::set<std::wstring> listed;
    for (int i = 0; i < count; ++i) {
        const std::wstring file = ListText(files, LB_GETTEXTLEN, LB_GETTEXT, i);
        const std::wstring name = ListText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, i);
        SCOPED_TRACE(Utf8(file) + " as " + Utf8(name));
        listed.insert(file);
        // (12, 10) lies in the middle of the 24 x 20 flag cell.
        const COLORREF flagSpot = PaintedItemPixel(forms, combo, i, 0, 12, 10);
        if (file == L"NONAME.INI") {
            EXPECT_EQ(name, L"Русский");
            EXPECT_EQ(flagSpot, GetSysColor(COLOR_WINDOW)) << "a flag drawn for a language without one";
            continue;
        }
        EXPECT_FALSE(name.empty());
        // Only Russian.ini may be called "Русский", so no shipped file falls back to the nameless
        // default.
        EXPECT_EQ(name == L"Русский", file == L"Russian.ini");
        const std::wstring flag = SourceLanguages() + L"Flags\\" + file.substr(0, file.size() - 4) + L".png";
        // Two corners and the middle of the cell must match the independently scaled flag.
        for (const POINT p : {POINT{3, 3}, POINT{12, 10}, POINT{20, 17}}) {
            EXPECT_EQ(PaintedItemPixel(forms, combo, i, 0, p.x, p.y), FlagPixel(flag, p.x, p.y))
                << "flag pixel " << p.x << "," << p.y;
        }
        // Right of the text: the item's background, highlighted when selected.
        EXPECT_EQ(PaintedItemPixel(forms, combo, i, 0, 210, 1), GetSysColor(COLOR_WINDOW));
        // At x = 210, right of any text, the selected state must switch to the highlight colour.
        EXPECT_EQ(PaintedItemPixel(forms, combo, i, ODS_SELECTED, 210, 1), GetSysColor(COLOR_HIGHLIGHT));
    }
    for (const std::wstring& name : shipped) EXPECT_TRUE(listed.count(name)) << Utf8(name);
    // The title reads "Settings" only when English.ini, named in Settings.ini, has actually been
    // applied.
    EXPECT_EQ(Text(forms.settings.Handle()), L"Settings") << "English.ini, named in the settings, not applied";
}

// Closes every error box of the thread as it shows and keeps their texts.
std::vector<std::wstring> ShowAndCloseErrors() {
    // ShowPendingErrors shows its boxes modally on this thread, so a second thread has to find and
    // close them.
    const DWORD self = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::vector<std::wstring> texts;
    std::thread observer([&] {
        while (!done) {
            HWND box = nullptr;
            EnumThreadWindows(
                self,
                [](HWND hwnd, LPARAM found) -> BOOL {
                    wchar_t cls[32] = {};
                    GetClassNameW(hwnd, cls, 32);
                    // Only visible windows of dialog class "#32770" count as boxes; all others are
                    // skipped.
                    if (lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(hwnd)) return TRUE;
                    *reinterpret_cast<HWND*>(found) = hwnd;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (box) {
                wchar_t text[1024] = {};
                GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 1024);
                texts.push_back(text);
                // The observer waits until the box is destroyed, so the same box is never read
                // twice.
                SendMessageW(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box)) Sleep(5);
            }
            Sleep(10);
        }
    });
    kadrix::win::ShowPendingErrors();
    // Set only after ShowPendingErrors returns, that is, once every box has been closed; join
    // makes `texts` safe to read.
    done = true;
    observer.join();
    return texts;
}

TEST(LanguagePicker, ADamagedFlagCostsOnlyThatFlag) {
    const testsupport::TempFolder folder;
    CopyLanguages(folder, {L"Russian.ini", L"German.ini", L"English.ini"});
    // The data starts like a PNG but holds no picture, so decoding fails.
    WriteBytes(folder.Path() + L"Languages\\Flags\\German.png", "\x89PNG\r\n\x1a\nthis is no picture");
    // A picture no flag needs: refused before it is decoded.
    WriteBytes(folder.Path() + L"Languages\\Flags\\Russian.png", HugePng());
    WriteSettings(folder, "English.ini");
    ProgramWindows forms(folder.Path());
    HWND combo = DescendantOfClass(forms.settings.Handle(), L"ComboBox");
    HWND files = DescendantOfClass(forms.settings.Handle(), L"ListBox");
    // Both damaged flags must leave their languages in the list: three entries, none dropped.
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3) << "the languages after the damaged flag must stay";
    for (int i = 0; i < 3; ++i) {
        const std::wstring file = ListText(files, LB_GETTEXTLEN, LB_GETTEXT, i);
        const COLORREF spot = PaintedItemPixel(forms, combo, i, 0, 12, 10);
        // A flag that cannot be shown leaves the window colour at its centre; German keeps its
        // name from its own file.
        if (file == L"German.ini" || file == L"Russian.ini") {
            EXPECT_EQ(spot, GetSysColor(COLOR_WINDOW)) << Utf8(file);
            if (file == L"German.ini") {
                EXPECT_EQ(ListText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, i), L"Deutsch");
            }
        } else {
            EXPECT_NE(spot, GetSysColor(COLOR_WINDOW)) << Utf8(file);
        }
    }
    // The rest of the creation ran: settings loaded and applied, texts placed.
    EXPECT_EQ(Text(forms.settings.Handle()), L"Settings");
    // Registration fails while the program holds Ctrl+P, which shows that the hot key setup ran
    // after the flags; unregistering clears it in case it succeeded.
    EXPECT_FALSE(RegisterHotKey(nullptr, 0x7310, MOD_CONTROL, 'P')) << "no screenshot hot key";
    UnregisterHotKey(nullptr, 0x7310);
    // However many flags are damaged, one box lists them, in the language.
    const std::vector<std::wstring> errors = ShowAndCloseErrors();
    ASSERT_EQ(errors.size(), 1u);
    // One box names both files and carries the decoder's "PNG error" text.
    EXPECT_EQ(errors[0].rfind(L"These language flags cannot be shown:\r\n", 0), 0u) << Utf8(errors[0]);
    EXPECT_NE(errors[0].find(L"German.png"), std::wstring::npos) << Utf8(errors[0]);
    EXPECT_NE(errors[0].find(L"Russian.png"), std::wstring::npos) << Utf8(errors[0]);
    EXPECT_NE(errors[0].find(L"PNG error"), std::wstring::npos) << Utf8(errors[0]);
}

// A language file that cannot be read (held open by another program, or
// larger than any language file) is said once, and every box still has the
// program's own caption and text.
TEST(ApplyLanguage, AnUnreadableLanguageFileIsSaidOnceAndBoxesKeepTheirTexts) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "over 16 MiB");
        const testsupport::TempFolder folder;
        CopyLanguages(folder, {L"English.ini"});
        const std::wstring path = folder.Path() + L"Languages\\Broken.ini";
        WriteBytes(path, locked ? std::string("\xEF\xBB\xBF[Main]\r\nLanguage=Broken\r\n")
                                : std::string((16u << 20) + 1, ';'));
        // Opened with no sharing, so the program's own read of the file fails.
        HANDLE holder = locked ? CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                               : INVALID_HANDLE_VALUE;
        WriteSettings(folder, "Broken.ini");
        {
            // Inner scope: the windows go before the holder is closed and the folder removed.
            ProgramWindows forms(folder.Path());
            // The built-in caption and text survive the failed read.
            EXPECT_EQ(forms.background.CopyClipboardLastURL_Caption, L"Last screenshot URL");
            EXPECT_NE(forms.background.CopyClipboardLastScreenshot_Text.find(L"\r\n"), std::wstring::npos);
            const std::vector<std::wstring> errors = ShowAndCloseErrors();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].rfind(L"The language file cannot be read, so Kadrix shows its built-in texts.", 0), 0u)
                << Utf8(errors[0]);
            EXPECT_NE(errors[0].find(L"Broken.ini"), std::wstring::npos) << Utf8(errors[0]);
        }
        // Only the locked round opened a holder.
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    }
}

// ---- ApplyLanguage ----------------------------------------------------------

bool SettingsOrAboutText(InterfaceText key) {
    // Messages about the hot key, shown in a box, not on a control.
    if (key == InterfaceText::ParametersProgram_HotKeyNotAKey || key == InterfaceText::ParametersProgram_HotKeyRefused) {
        // Hot key messages share a checked section but are shown in a box, not on a control.
        return false;
    }
    // A key counts when its section belongs to the settings window or the About box.
    const std::u16string_view section = kadrix::KeyOf(key).Section;
    return section == u"SettingsProgram" || section == kadrix::kParametersProgram ||
           section == kadrix::kParametersScreenshot || section == u"AboutProgram";
}

bool GroupText(InterfaceText key) {
    // These four are group box captions, which are shown with a space on each side.
    return key == InterfaceText::ParametersProgram_LanguageInterface || key == InterfaceText::ParametersProgram_HotKey ||
           key == InterfaceText::ParametersScreenshot_PathSaveScreenshot ||
           key == InterfaceText::ParametersScreenshot_FormatSaveInFile;
}

// A distinct text for each key: "t" and its place in the table.
std::wstring Marker(InterfaceText key) { return L"t" + std::to_wstring(static_cast<int>(key)); }

// Every text both windows show: titles, controls, tabs.
std::multiset<std::wstring> ShownTexts(ProgramWindows& forms) {
    // A multiset keeps duplicates, so the count checks below can require a text to be shown
    // exactly once.
    std::multiset<std::wstring> texts;
    for (HWND window : {forms.settings.Handle(), forms.about.Handle()}) {
        texts.insert(Text(window));
        for (HWND c : Descendants(window)) {
            texts.insert(Text(c));
            // Tab captions are not window texts and have to be read item by item from the tab
            // control.
            if (ClassOf(c) == L"SysTabControl32") {
                for (int i = 0; i < TabCtrl_GetItemCount(c); ++i) {
                    wchar_t tab[256] = {};
                    TCITEMW item{};
                    item.mask = TCIF_TEXT;
                    item.pszText = tab;
                    item.cchTextMax = 256;
                    TabCtrl_GetItem(c, i, &item);
                    texts.insert(tab);
                }
            }
        }
    }
    return texts;
}

TEST(ApplyLanguage, EveryKeyOfTheTableReachesItsControl) {
    const testsupport::TempFolder folder;
    CreateDirectoryW((folder.Path() + L"Languages").c_str(), nullptr);
    // One file holding every key of the table, each with its own text.
    std::string file = "\xEF\xBB\xBF";
    std::u16string_view section;
    for (size_t i = 0; i < kadrix::kInterfaceTexts.size(); ++i) {
        const auto key = static_cast<InterfaceText>(i);
        const kadrix::TextKey& k = kadrix::KeyOf(key);
        if (k.Section != section) {
            section = k.Section;
            file += '[';
            file += Utf8(std::wstring(section.begin(), section.end()));
            file += "]\r\n";
        }
        file += Utf8(std::wstring(k.Key.begin(), k.Key.end())) + "=" + Utf8(Marker(key)) + "\r\n";
    }
    WriteBytes(folder.Path() + L"Languages\\Every.ini", file);
    WriteSettings(folder, "Every.ini");
    ProgramWindows forms(folder.Path());

    const std::multiset<std::wstring> shown = ShownTexts(forms);
    using T = InterfaceText;
    for (size_t i = 0; i < kadrix::kInterfaceTexts.size(); ++i) {
        const auto key = static_cast<InterfaceText>(i);
        if (!SettingsOrAboutText(key)) continue;
        const kadrix::TextKey& k = kadrix::KeyOf(key);
        SCOPED_TRACE(Utf8(std::wstring(k.Section.begin(), k.Section.end()) + L"/" +
                          std::wstring(k.Key.begin(), k.Key.end())));
        if (key == T::ParametersScreenshot_SelectDirectory) {
            // The folder picker's title is stored on the form, not shown on a control.
            EXPECT_EQ(forms.settings.TitleSelectDirectory, Marker(key));
        } else if (key == T::AboutProgram_Version || key == T::AboutProgram_Bit) {
            // The test executable has no version resource: an empty version.
            EXPECT_EQ(shown.count(Marker(T::AboutProgram_Version) + L" " KADRIX_VERSION_TEXT L" (64-" + Marker(T::AboutProgram_Bit) + L")"), 1u);
        } else if (key == T::AboutProgram_DataBuild) {
            // The build text must be the marker, a space and exactly 19 more characters.
            const std::wstring start = Marker(key) + L" ";
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::wstring& t) {
                return t.rfind(start, 0) == 0 && t.size() == start.size() + 19;
            }));
        } else if (GroupText(key)) {
            // Group captions appear padded by one space on each side.
            EXPECT_EQ(shown.count(L" " + Marker(key) + L" "), 1u);
        } else {
            // Every other key of these sections must appear exactly once.
            EXPECT_EQ(shown.count(Marker(key)), 1u);
        }
    }
    // The hint panel is made at the first capture, after the language was
    // applied: it shows the language's texts all the same.
    SetCursorPos(5, 5);
    // Sending WM_HOTKEY with the screenshot id starts a capture without a key press; the cursor
    // was placed first, at a fixed spot.
    SendMessageW(forms.background.Handle(), WM_HOTKEY, kHotKeyScreenshot, 0);
    ASSERT_TRUE(forms.background.Visible());
    const InterfaceText hints[] = {T::Hint_AllocateArea, T::Hint_DrawInArea, T::Hint_EraseDrawn, T::Hint_SaveScreenshot,
                                   T::Hint_CancelMakeScreenshot};
    for (size_t i = 0; i < 5; ++i) {
        const std::wstring marker = Marker(hints[i]);
        // Each hint is shown as U+2981, a space and the language's text.
        EXPECT_EQ(forms.background.HintPanel().Hint(i), u"\u2981 " + std::u16string(marker.begin(), marker.end()));
    }
    // The Esc hot key ends the capture that was started above.
    SendMessageW(forms.background.Handle(), WM_HOTKEY, kHotKeyEsc, 0);

    // No built-in text is left anywhere, the picker's own entry aside.
    for (const std::wstring& t : shown) {
        // Code points U+0400 to U+04FF are Cyrillic; the built-in texts are Russian, so any left
        // here was not replaced.
        const bool cyrillic = std::any_of(t.begin(), t.end(), [](wchar_t c) { return c >= 0x400 && c < 0x500; });
        EXPECT_FALSE(cyrillic) << Utf8(t);
    }
}

TEST(ApplyLanguage, MissingSectionsGiveEmptyTextsAndNoLanguageKeepsTheBuiltInOnes) {
    const testsupport::TempFolder folder;
    CreateDirectoryW((folder.Path() + L"Languages").c_str(), nullptr);
    WriteBytes(folder.Path() + L"Languages\\Partial.ini",
               "\xEF\xBB\xBF[Main]\r\nLanguage=Partial\r\n[SettingsProgram]\r\nCaption=Only this\r\n");
    {
        WriteSettings(folder, "Partial.ini");
        ProgramWindows forms(folder.Path());
        HWND settings = forms.settings.Handle();
        HWND about = forms.about.Handle();
        // A loaded file replaces every text: the one key given shows, and absent keys become
        // empty, as the About title shows.
        EXPECT_EQ(Text(settings), L"Only this");
        EXPECT_EQ(Text(about), L"");
        const std::multiset<std::wstring> shown = ShownTexts(forms);
        // Four group boxes whose texts are empty keep only their two padding spaces.
        EXPECT_EQ(shown.count(L"  "), 4u) << "four group boxes with only their spaces";
        // The version line still wraps the empty version and bit texts.
        EXPECT_EQ(shown.count(L" " KADRIX_VERSION_TEXT L" (64-)"), 1u) << "the version line around empty texts";
        for (const std::wstring& t : shown) {
            // No fragment of the Russian built-in texts may survive.
            EXPECT_TRUE(t.find(L"Закрыть") == std::wstring::npos && t.find(L"Настройки") == std::wstring::npos)
                << Utf8(t);
        }
    }
    {
        // A language the folder does not hold: nothing selected, nothing replaced.
        WriteSettings(folder, "Gone.ini");
        // Gone.ini is not in the folder, so no file is loaded and the built-in Russian texts stay.
        ProgramWindows forms(folder.Path());
        EXPECT_EQ(Text(forms.settings.Handle()), L"Настройки");
        EXPECT_EQ(Text(forms.about.Handle()), L"О программе");
        const std::multiset<std::wstring> shown = ShownTexts(forms);
        // The built-in close text appears on two controls.
        EXPECT_EQ(shown.count(L"Закрыть"), 2u);
        EXPECT_EQ(shown.count(L" Язык интерфейса "), 1u);
        EXPECT_EQ(shown.count(L"Параметры скриншота"), 1u);
    }
}

}  // namespace
