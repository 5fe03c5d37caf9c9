// What start-up does with the settings that act outside the program: the
// autorun entry when Settings.ini cannot be read, and a hot key that the
// file names badly or that the system refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/win32/ProgramWindows.h"
#include "support/PrivateCurrentUser.h"
#include "support/TempFolder.h"
#include "win32/ErrorHandler.h"
#include "win32/WinText.h"

using namespace kadrix;
using testsupport::PrivateCurrentUser;

namespace {

constexpr wchar_t kEntry[] = L"ProgramKadrix";
const std::wstring kElsewhere = L"C:\\Programs\\Kadrix\\Kadrix.exe";

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::string Utf8(const std::wstring& text) {
    const int size = static_cast<int>(text.size());
    std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), size, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

std::string Joined(const std::vector<std::wstring>& texts) {
    std::string out;
    for (const auto& t : texts) out += Utf8(t) + " | ";
    return out;
}

}  // namespace

// A locked, oversized or misplaced Settings.ini that says AutoRun=1: the
// defaults stand in for this run, but Windows must still start Kadrix at the
// next log-on, also after the settings window was opened and closed.
TEST(SettingsStart, AnUnreadableSettingsFileLeavesTheAutorunEntry) {
    struct Case {
        const char* name;
        std::function<HANDLE(const std::wstring& settings)> spoil;  // returns a handle to close at the end
    };
    const Case cases[] = {
        {"locked",
         [](const std::wstring& path) {
             WriteBytes(path, "\xEF\xBB\xBF[Main]\r\nAutoRun=1\r\n");
             return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         }},
        {"over 16 MB",
         [](const std::wstring& path) {
             WriteBytes(path, "\xEF\xBB\xBF[Main]\r\nAutoRun=1\r\n[Filler]\r\nA=" + std::string(17u << 20, 'a') + "\r\n");
             return INVALID_HANDLE_VALUE;
         }},
        {"a folder", [](const std::wstring& path) {
             CreateDirectoryW(path.c_str(), nullptr);
             return INVALID_HANDLE_VALUE;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrivateCurrentUser user;
        PrivateCurrentUser::SetRunValue(kEntry, kElsewhere);
        const testsupport::TempFolder folder;
        const HANDLE lock = c.spoil(folder.Path() + L"Settings.ini");
        {
            ProgramWindows forms(folder.Path());
            const auto said = kadrix::win::TakePendingErrors();
            EXPECT_NE(Joined(said).find("Settings.ini"), std::string::npos) << Joined(said);
            EXPECT_EQ(PrivateCurrentUser::RunValue(kEntry), kElsewhere) << "start-up changed the entry";
            forms.settings.Show();
            forms.settings.Close();
            kadrix::win::TakePendingErrors();
            EXPECT_EQ(PrivateCurrentUser::RunValue(kEntry), kElsewhere) << "closing the settings changed the entry";
        }
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    }
}

// What the user sets in the window still counts while the file is unreadable.
TEST(SettingsStart, TheAutorunBoxSetOtherwiseStillActs) {
    const PrivateCurrentUser user;
    PrivateCurrentUser::SetRunValue(kEntry, kElsewhere);
    const testsupport::TempFolder folder;
    CreateDirectoryW((folder.Path() + L"Settings.ini").c_str(), nullptr);
    ProgramWindows forms(folder.Path());
    kadrix::win::TakePendingErrors();
    HWND autorun = nullptr;
    EnumChildWindows(
        forms.settings.Handle(),
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t text[256] = {};
            GetWindowTextW(child, text, 256);
            if (std::wstring(text).find(L"Kadrix") != std::wstring::npos &&
                (GetWindowLongPtrW(child, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX) {
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&autorun));
    ASSERT_NE(autorun, nullptr);
    forms.settings.Show();
    SendMessageW(autorun, BM_CLICK, 0, 0);
    forms.settings.Close();
    EXPECT_EQ(PrivateCurrentUser::RunValue(kEntry), kadrix::win::ExePath());
    forms.settings.Show();
    SendMessageW(autorun, BM_CLICK, 0, 0);
    forms.settings.Close();
    EXPECT_EQ(PrivateCurrentUser::RunValue(kEntry), std::nullopt);
    kadrix::win::TakePendingErrors();
}

// HotKey2 edited by hand to something that is no letter or digit key: Ctrl+P
// is registered instead of key 0, Numpad 1 or nothing, and the user is told so
// once, in the chosen language, with the value and the key used.
TEST(SettingsStart, AHotKeyValueThatNamesNoKeyFallsBackToPAndIsSaid) {
    for (const char* value : {"65536", "1046", "97"}) {
        SCOPED_TRACE(value);
        const PrivateCurrentUser user;
        const testsupport::TempFolder folder;
        WriteBytes(folder.Path() + L"Settings.ini",
                   std::string("\xEF\xBB\xBF[Main]\r\nHotKey1=4\r\nHotKey2=") + value + "\r\nLanguageFile=English.ini\r\n");
        CreateDirectoryW((folder.Path() + L"Languages").c_str(), nullptr);
        WriteBytes(folder.Path() + L"Languages\\English.ini",
                   "\xEF\xBB\xBF[ProgramSettings->ParametersProgram]\r\nHotKeyNotAKey=Bad %s, using %s\r\n");
        ProgramWindows forms(folder.Path());
        const auto said = kadrix::win::TakePendingErrors();
        ASSERT_EQ(said.size(), 1u) << Joined(said);
        EXPECT_EQ(said[0], L"Bad " + std::wstring(value, value + strlen(value)) + L", using Shift+P");
        EXPECT_EQ(forms.settings.GetHotKey2(), 'P');
        // Ours: registering it again for another window fails.
        EXPECT_FALSE(RegisterHotKey(nullptr, 0x7301, MOD_SHIFT, 'P'));
        forms.settings.Show();
        forms.settings.Close();
        EXPECT_TRUE(kadrix::win::TakePendingErrors().empty()) << "said again at closing";
    }
}

// The overlay as the settings side sees it, refusing the hot key with a
// given system error; the texts come from the real settings window.
struct RefusingOverlay : ScreenshotKeyAndTexts {
    unsigned long SetScreenshotHotKey(unsigned, unsigned, const std::wstring&) override { return error; }
    void UnregisterScreenshotHotKey() override {}
    void ApplyLanguage(const kadrix::IniFile&) override {}
    unsigned long error = 0;
};
struct NoAbout : AboutTexts {
    void ApplyLanguage(const kadrix::IniFile&) override {}
};

// Another program holding the key is said as such; any other refusal says
// the system's reason, not "taken by another program". Each once.
TEST(SettingsStart, AHotKeyRefusedSaysWhy) {
    struct Case { unsigned long error; const wchar_t* says; };
    const Case cases[] = {
        {ERROR_HOTKEY_ALREADY_REGISTERED, L"taken by another program"},
        {ERROR_WINDOW_OF_OTHER_THREAD, nullptr},
        {ERROR_INVALID_WINDOW_HANDLE, nullptr},
    };
    for (const Case& c : cases) {
        const std::wstring reason = kadrix::win::SystemErrorText(c.error);
        SCOPED_TRACE(Utf8(reason));
        const PrivateCurrentUser user;
        const testsupport::TempFolder folder;
        RefusingOverlay overlay;
        overlay.error = c.error;
        NoAbout about;
        TForm_SettingsProgram settings(overlay, about, folder.Path());
        settings.Load();
        const auto said = kadrix::win::TakePendingErrors();
        ASSERT_EQ(said.size(), 1u) << Joined(said);
        EXPECT_NE(said[0].find(L"Ctrl+P"), std::wstring::npos) << Utf8(said[0]);
        if (c.says) {
            EXPECT_NE(said[0].find(c.says), std::wstring::npos) << Utf8(said[0]);
        } else {
            EXPECT_NE(said[0].find(reason), std::wstring::npos) << Utf8(said[0]);
            EXPECT_EQ(said[0].find(L"another program"), std::wstring::npos) << Utf8(said[0]);
        }
        settings.ApplySettings();
        EXPECT_TRUE(kadrix::win::TakePendingErrors().empty()) << "said twice";
    }
}

// The overlay gives the system's code for a refusal: another program's
// hold is told apart from every other cause.
TEST(SettingsStart, TheOverlayReportsWhyTheSystemRefusedTheKey) {
    const PrivateCurrentUser user;
    const testsupport::TempFolder folder;
    ProgramWindows forms(folder.Path());
    kadrix::win::TakePendingErrors();
    ASSERT_TRUE(RegisterHotKey(nullptr, 0x7302, MOD_ALT, 'K'));
    EXPECT_EQ(forms.background.SetScreenshotHotKey(MOD_ALT, 'K', L"Alt+K"),
              static_cast<unsigned long>(ERROR_HOTKEY_ALREADY_REGISTERED));
    UnregisterHotKey(nullptr, 0x7302);
    EXPECT_EQ(forms.background.SetScreenshotHotKey(MOD_ALT, 'K', L"Alt+K"), 0ul);
}

// Settings.ini saved by an editor in the ANSI code page, without a mark: the
// save folder keeps its letters, and the start-up rewrite stores them as
// UTF-8 with the mark.
TEST(SettingsStart, AnAnsiSettingsFileKeepsItsLetters) {
    const PrivateCurrentUser user;
    const testsupport::TempFolder folder;
    std::wstring folderName;
    std::string ansi;
    for (const wchar_t* candidate : {L"Caf\u00e9", L"\u041f\u0440\u0438\u0432\u0435\u0442", L"\u00dcber"}) {
        BOOL lossy = FALSE;
        char bytes[64] = {};
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, candidate, -1, bytes, 64, nullptr, &lossy);
        if (n > 1 && !lossy) {
            folderName = candidate;
            ansi.assign(bytes, static_cast<size_t>(n - 1));
            break;
        }
    }
    ASSERT_FALSE(folderName.empty()) << "the ANSI code page " << GetACP() << " has none of the letters tried";
    WriteBytes(folder.Path() + L"Settings.ini", "[Screenshot]\r\nSavePath=C:\\" + ansi + "\\\r\n");
    {
        ProgramWindows forms(folder.Path());
        kadrix::win::TakePendingErrors();
        EXPECT_EQ(forms.settings.GetSavePath(), L"C:\\" + folderName + L"\\");
    }
    HANDLE h = CreateFileW((folder.Path() + L"Settings.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    char buffer[4096] = {};
    DWORD read = 0;
    ReadFile(h, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(h);
    const std::string written(buffer, read);
    EXPECT_EQ(written.rfind("\xEF\xBB\xBF", 0), 0u) << written;
    EXPECT_NE(written.find("SavePath=C:\\" + Utf8(folderName) + "\\\r\n"), std::string::npos) << written;
}
