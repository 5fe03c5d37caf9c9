// A bad file or a taken hot key at start-up costs one clear message, never
// the program's hot key, its texts or the user's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "e2e/E2e.h"
#include "localisation/IniFile.h"
#include "localisation/InterfaceTexts.h"
#include "localisation/TextDecoding.h"

using namespace e2e;

namespace {

bool ComboCount(HWND settings, int expected) {
    struct Search {
        int count = -1;
    } search;
    EnumChildWindows(
        settings,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, L"ComboBox") == 0) {
                reinterpret_cast<Search*>(param)->count = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.count == expected;
}

// How many language files the installed program has.
int LanguageFileCount(const Kadrix& k) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((k.Dir() + L"Languages\\*.ini").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return count;
}

// The screenshot hot key works: Ctrl+P opens the overlay and Esc closes it.
void ExpectHotKeyWorks(const Kadrix& k) {
    HWND overlay = k.MainWindow();
    MoveMouse(500, 400);
    ASSERT_TRUE(PressCtrlPUntilShown(overlay)) << "Ctrl+P opened no capture";
    Press(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(overlay); }));
}

}  // namespace

TEST(StartupFiles, ABadFileCostsOneMessageAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(Kadrix&)> spoil;  // returns with the bad file in place
        const wchar_t* inTheBox;             // nullptr: no box at all
    };
    HANDLE lock = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"Settings.ini locked",
         [&](Kadrix& k) {
             k.WriteSettings("[Main]\r\nShowHint=0\r\n");
             lock = CreateFileW(k.SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         },
         L"Settings.ini"},
        {"Settings.ini a folder", [](Kadrix& k) { CreateDirectoryW(k.SettingsPath().c_str(), nullptr); },
         L"Settings.ini"},
        {"an unselected language file locked",
         [&](Kadrix& k) {
             lock = CreateFileW((k.Dir() + L"Languages\\English.ini").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kadrix k;
        c.spoil(k);
        k.Start();
        ASSERT_TRUE(WaitFor([&] { return k.MainWindow() && Kadrix::FindProcessWindow(k.Pid(), L"TForm_SettingsProgram"); }));
        if (c.inTheBox) {
            const std::wstring text = TakeBoxText(k.Pid());
            EXPECT_NE(text.find(c.inTheBox), std::wstring::npos) << Narrow(text);
        } else {
            // The languages that can be read are listed; the locked one is not.
            const int readable = LanguageFileCount(k) - 1;
            EXPECT_TRUE(WaitFor(
                [&] { return ComboCount(Kadrix::FindProcessWindow(k.Pid(), L"TForm_SettingsProgram"), readable); }));
            EXPECT_TRUE(MessageBoxes(k.Pid()).empty());
        }
        ExpectHotKeyWorks(k);
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
        lock = INVALID_HANDLE_VALUE;
    }
}

namespace {

// A message's words up to its first value, as the installed language file
// has them: the box must say it in the user's language.
std::wstring MessageStart(const Kadrix& k, const wchar_t* languageFile, kadrix::InterfaceText text) {
    const auto ini = kadrix::IniFile::Parse(kadrix::DecodeText(ReadFile(k.Dir() + L"Languages\\" + languageFile),
                                                               kadrix::NoBomEncoding::Utf8, 0));
    const std::u16string value = kadrix::ReadMessageText(ini, text);
    return std::wstring(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(std::min(value.find(u"%s"), value.size())));
}

}  // namespace

TEST(StartupFiles, SettingsThatCouldNotBeReadAreNeverOverwritten) {
    Kadrix k;
    const std::string original = "\xEF\xBB\xBF[Main]\r\nShowHint=0\r\nHotKey2=81\r\n[Screenshot]\r\nSaveInFile=0\r\n";
    WriteFile(k.SettingsPath(), original);
    HANDLE lock = CreateFileW(k.SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    k.Start();
    ASSERT_TRUE(WaitFor([&] { return Kadrix::FindProcessWindow(k.Pid(), L"TForm_SettingsProgram") != nullptr; }));
    TakeBoxText(k.Pid());
    CloseHandle(lock);  // the file is readable again, but the window holds defaults

    HWND settings = Kadrix::FindProcessWindow(k.Pid(), L"TForm_SettingsProgram");
    PostMessageW(settings, WM_CLOSE, 0, 0);
    const std::wstring text = TakeBoxText(k.Pid());
    // Settings.ini could not say which language: the default one speaks.
    const std::wstring start = MessageStart(k, L"Russian.ini", kadrix::InterfaceText::ProgramMessages_SettingsNotSaved);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(text.rfind(start, 0), 0u) << Narrow(text);
    EXPECT_EQ(ReadFile(k.SettingsPath()), original);
    EXPECT_FALSE(IsWindowVisible(settings));
}

// Settings.ini says AutoRun=1 but cannot be read at start-up: Windows must
// still start Kadrix at the next log-on, as the file says.
TEST(StartupFiles, SettingsThatCouldNotBeReadLeaveTheAutorunEntry) {
    constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::wstring entry = L"C:\\Programs\\Kadrix\\Kadrix.exe";
    auto runValue = [&]() -> std::wstring {
        wchar_t data[512] = {};
        DWORD size = sizeof data;
        if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"ProgramKadrix", RRF_RT_REG_SZ, nullptr, data, &size) != 0) {
            return L"(none)";
        }
        return data;
    };
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"ProgramKadrix", REG_SZ, entry.c_str(),
                              static_cast<DWORD>((entry.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\nAutoRun=1\r\n");
    HANDLE lock = CreateFileW(k.SettingsPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    k.Start();
    const std::wstring text = TakeBoxText(k.Pid());
    EXPECT_NE(text.find(L"Settings.ini"), std::wstring::npos) << Narrow(text);
    CloseHandle(lock);
    EXPECT_EQ(runValue(), entry);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"ProgramKadrix");
}

TEST(StartupFiles, ATakenHotKeyIsSaidOnceAndTakenBackWhenFree) {
    constexpr int kOtherProgram = 0x7200;
    ASSERT_TRUE(RegisterHotKey(nullptr, kOtherProgram, MOD_CONTROL, 'P'));
    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\n");
    k.Start();
    const std::wstring text = TakeBoxText(k.Pid());
    EXPECT_NE(text.find(L"Ctrl+P"), std::wstring::npos) << Narrow(text);
    const std::wstring start = MessageStart(k, L"Russian.ini", kadrix::InterfaceText::ProgramMessages_HotKeyTaken);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(text.rfind(start, 0), 0u) << Narrow(text);

    // Let it go; opening the tray menu takes it back.
    UnregisterHotKey(nullptr, kOtherProgram);
    HWND menu = OpenTrayMenu();
    ASSERT_NE(menu, nullptr);
    Press(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([] { return OpenMenus() == 0; }));
    EXPECT_TRUE(MessageBoxes(k.Pid()).empty());
    ExpectHotKeyWorks(k);
}
