// Makes the system follow the settings that act outside the program's own
// windows: the autorun entry, the screenshot hot key and its menu shortcut.
#include "core/Error.h"
#include "localisation/InterfaceTexts.h"
#include "localisation/LineBreakMarkup.h"
#include "settings/win32/SettingsProgram.h"
#include "settings/Shortcut.h"
#include "win32/ErrorHandler.h"
#include "win32/Handles.h"
#include "win32/WinText.h"

using namespace kadrix;
using namespace kadrix::win;

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kAutoRunValue[] = L"ProgramKadrix";

}  // namespace

void TForm_SettingsProgram::AutoRun(bool Flag, const std::wstring& NameParam, const std::wstring& Path) {
    HKEY raw = nullptr;
    // Opened, never created: every Windows user profile has the Run key, and a
    // profile without it is one where autorun is not ours to set up.
    RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &raw);
    RegKey key(raw);
    if (Flag) {
        const auto bytes = static_cast<DWORD>((Path.size() + 1) * sizeof(wchar_t));
        if (!key || RegSetValueExW(key.Get(), NameParam.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(Path.c_str()), bytes) != ERROR_SUCCESS) {
            throw Error(FormatText(u"Failed to set data for '%s'", {U(NameParam)}));
        }
    } else if (key) {
        RegDeleteValueW(key.Get(), NameParam.c_str());
    }
}

void TForm_SettingsProgram::ApplySettings() {
    // Each part is applied whatever happened to the other: a refused autorun
    // value must not leave the program without its hot key.
    Guarded([this] {
        // values_ holds what start-up read; without Settings.ini read, that is
        // a default, and the user's entry stays until the box is set otherwise.
        const bool autoRun = Current().AutoRun;
        autoRunSetSinceLoad_ = autoRunSetSinceLoad_ || autoRun != values_.AutoRun;
        switch (ChooseAutoRunAction(!loadError_, autoRunSetSinceLoad_, autoRun)) {
        case AutoRunAction::Write:
            AutoRun(true, kAutoRunValue, ExePath());
            break;
        case AutoRunAction::Remove:
            AutoRun(false, kAutoRunValue, L"");
            break;
        case AutoRunAction::Leave:
            break;
        }
    });
    if (rejectedHotKey2_) {
        // Said once, at the start that read it: the next save stores the key used.
        ReportError(LanguageMessage(InterfaceText::ParametersProgram_HotKeyNotAKey,
                                    {*rejectedHotKey2_, ShortcutText(GetHotKey1(), static_cast<char16_t>(GetHotKey2()))}));
        rejectedHotKey2_.reset();
    }
    const std::wstring shortcut = W(ShortcutText(GetHotKey1(), static_cast<char16_t>(GetHotKey2())));
    const unsigned long error = overlay_.SetScreenshotHotKey(static_cast<unsigned>(GetHotKey1()),
                                                             static_cast<unsigned>(GetHotKey2()), shortcut);
    if (error == 0) {
        takenShortcutReported_.clear();
    } else if (shortcut != takenShortcutReported_ && error != ERROR_HOTKEY_ALREADY_REGISTERED) {
        // Not another program's: the system's own reason says what is wrong.
        takenShortcutReported_ = shortcut;
        ReportError(LanguageMessage(InterfaceText::ParametersProgram_HotKeyRefused,
                                    {U(shortcut), U(SystemErrorText(error))}));
    } else if (shortcut != takenShortcutReported_) {
        // Said once per combination, not at every close of this window.
        takenShortcutReported_ = shortcut;
        ReportError(LanguageMessage(InterfaceText::ProgramMessages_HotKeyTaken, {U(shortcut)}));
    }
}
