/*
 * Checks the tray menu's items, their order and the shortcut text they show. Captions are read by
 * position, so separators and the submenu count as positions. The tests cover the fresh-start
 * default, a shortcut changed through the settings window's modifier buttons and hot-key edit, and
 * a language file replacing captions while the shortcut column is kept.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/Utf.h"
#include "localisation/IniFile.h"
#include "shell/win32/ProgramWindows.h"
#include "support/TempFolder.h"
#include "support/WindowTree.h"

using namespace kadrix;

namespace {

// A separator has no text, so the zero-filled buffer gives an empty string at that position.
std::wstring Caption(HMENU menu, int position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

}  // namespace

TEST(TrayMenu, HasEveryItemWithTheHotKeyAsShortcut) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    HMENU menu = forms.background.TrayMenu();
    // Eight positions: six items with text, plus two separators.
    ASSERT_EQ(GetMenuItemCount(menu), 8);
    // Text after a tab goes in the menu's shortcut column; Ctrl+P is the hot key of fresh settings
    // in an empty folder.
    const std::wstring expected[] = {L"Сделать скриншот\tCtrl+P", L"", L"Поместить в буфер обмена",
                                     L"Открыть папку со скриншотами", L"", L"Настройки", L"О программе", L"Выход"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Caption(menu, i), expected[i]) << "item " << i;
    for (int separator : {1, 4}) {
        EXPECT_TRUE(GetMenuState(menu, separator, MF_BYPOSITION) & MF_SEPARATOR) << separator;
    }
    // Position 2 holds the copy submenu, and its two items are checked on their own.
    HMENU copy = GetSubMenu(menu, 2);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(GetMenuItemCount(copy), 2);
    EXPECT_EQ(Caption(copy, 0), L"URL последнего скриншота");
    EXPECT_EQ(Caption(copy, 1), L"Последний скриншот");
    // Every item that is not a separator must be plain: enabled and unchecked.
    for (int i : {0, 2, 3, 5, 6, 7}) {
        EXPECT_FALSE(GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) << i;
    }
}

// The shortcut shown is the one the settings window applies on closing: its
// modifier button and its key, as the user sets them there.
TEST(TrayMenu, ShortcutFollowsTheModifier) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    HWND settings = forms.settings.Handle();
    auto control = [&](const std::function<bool(HWND)>& match) -> HWND {
        for (HWND c : testsupport::Descendants(settings)) {
            if (match(c)) return c;
        }
        return nullptr;
    };
    // The hot-key letter is the one centred edit (the upload address and key are edits too).
    HWND edit = control([](HWND c) {
        return testsupport::ClassOf(c) == L"Edit" && (GetWindowLongPtrW(c, GWL_STYLE) & ES_CENTER);
    });
    ASSERT_NE(edit, nullptr);
    struct Case { const wchar_t* modifier; WPARAM key; const wchar_t* shown; };
    // The Ctrl+P case comes last, so the loop ends on the same shortcut that the other tests
    // expect.
    const Case cases[] = {{L"Alt", 'S', L"Alt+S"}, {L"Shift", 'Q', L"Shift+Q"}, {L"Ctrl", 'P', L"Ctrl+P"}};
    for (const Case& c : cases) {
        // Modifier buttons are found by caption, so a case's modifier must match a button's text
        // exactly.
        HWND button = control(
            [&](HWND h) { return testsupport::ClassOf(h) == L"Button" && testsupport::Text(h) == c.modifier; });
        ASSERT_NE(button, nullptr) << c.shown;
        forms.settings.Show();
        SendMessageW(button, BM_CLICK, 0, 0);
        // The key reaches the edit as a key-down message with a repeat count of 1, as typing would
        // deliver it.
        SendMessageW(edit, WM_KEYDOWN, c.key, 1);
        // Closing applies the new hot key, and only after that is the menu caption compared.
        forms.settings.Close();
        EXPECT_EQ(Caption(forms.background.TrayMenu(), 0), std::wstring(L"Сделать скриншот\t") + c.shown);
    }
}

TEST(TrayMenu, LanguageReplacesCaptionsAndKeepsTheShortcut) {
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    // The language names no caption for the submenu's second item, and that item is expected to
    // end up empty.
    const auto language = kadrix::IniFile::Parse(
        u"[PopupMenuTray]\nMakeScreenshot=Take</br>shot\nCopyInClipboard=Copy\nCopyInClipboard_LastURL=URL\n"
        u"Exit=Quit\n[CopyClipboardLastURL]\nCaption=None\nText=No upload</BR>yet\n");
    forms.background.ApplyLanguage(language);
    HMENU menu = forms.background.TrayMenu();
    // Menu captions keep the </br> marker as plain text, and the shortcut column is still added
    // after it.
    EXPECT_EQ(Caption(menu, 0), L"Take</br>shot\tCtrl+P");
    EXPECT_EQ(Caption(menu, 2), L"Copy");
    EXPECT_EQ(Caption(GetSubMenu(menu, 2), 0), L"URL");
    EXPECT_EQ(Caption(GetSubMenu(menu, 2), 1), L"");
    EXPECT_EQ(Caption(menu, 7), L"Quit");
    EXPECT_EQ(forms.background.CopyClipboardLastURL_Caption, L"None");
    // In message-box texts the marker, here written in capitals, becomes a line break.
    EXPECT_EQ(forms.background.CopyClipboardLastURL_Text, L"No upload\r\nyet");
    // A box never shows an empty text: a message the language lacks is the program's own.
    EXPECT_EQ(forms.background.CopyClipboardLastScreenshot_Text,
              L"No screenshot has been saved to a file yet.\r\nSwitch on saving to a file in the settings and take a "
              L"screenshot; it can then be copied again from this menu.");
}
