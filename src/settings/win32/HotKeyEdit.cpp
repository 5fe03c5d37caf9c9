// The settings window's hot-key letter: an edit that takes the letter of the
// key pressed, A to Z by its virtual-key code whatever the keyboard layout
// types, and nothing typed, pasted or edited otherwise.
#include <windows.h>
#include <commctrl.h>

#include "settings/win32/SettingsProgram.h"
#include "win32/ErrorHandler.h"

using namespace kadrix;
using namespace kadrix::win;

bool TForm_SettingsProgram::Edit_HotKey2KeyDown(WPARAM key) {
    // The virtual-key code, not the typed character: a Cyrillic layout still
    // gives the Latin letter the system registers the hot key by.
    if (key >= 'A' && key <= 'Z') {
        const wchar_t text[2] = {static_cast<wchar_t>(key), L'\0'};
        SetWindowTextW(Edit_HotKey2, text);
        SendMessageW(Edit_HotKey2, EM_SETSEL, 1, 1);
    }
    return true;  // every key-down stops here: digits, Backspace, Delete, arrows
}

LRESULT CALLBACK TForm_SettingsProgram::HotKeyEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                       DWORD_PTR self) {
    auto* form = reinterpret_cast<TForm_SettingsProgram*>(self);
    switch (msg) {
    case WM_KEYDOWN:
        // Tab and Enter never get here: the dialog manager takes them first.
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) break;
        Guarded([&] { form->Edit_HotKey2KeyDown(wParam); });
        return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_CONTEXTMENU:
        // Edit_HotKey2KeyPress: nothing typed or pasted reaches the edit.
        if (msg == WM_CHAR && (wParam == L'\t' || wParam == L'\r' || wParam == 0x1B)) break;
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, HotKeyEditProc, 1);
        break;
    }
    return DefSubclassProc(edit, msg, wParam, lParam);
}
