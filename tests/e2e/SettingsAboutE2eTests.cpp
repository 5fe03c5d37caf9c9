// The settings window and the About box driven like a person would: tray
// menu, clicks and key presses on the real Kadrix.exe.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "KadrixVersion.h"
#include "about/PeImage.h"
#include "about/VersionInfo.h"
#include "e2e/E2e.h"
#include "support/WindowTree.h"

using namespace e2e;

namespace {

using testsupport::Text;

constexpr int kSettingsRow = 5;
constexpr int kAboutRow = 6;
// Tray menu rows passed with kTrayLayout to ClickMenuRow: the tests below wait for
// TForm_SettingsProgram after row 5 and for TForm_About after row 6.
constexpr char kTrayLayout[] = "i-ii-iii";

// A control of the window whose text satisfies match.
template <typename Match>
HWND Control(HWND window, Match match) {
    // EnumChildWindows takes a callback without captures, so the matcher and the result travel
    // through the LPARAM as a pointer to this struct.
    struct Search {
        Match* match;
        HWND found = nullptr;
    } search{&match};
    // EnumChildWindows visits nested descendants as well as direct children; returning FALSE stops
    // at the first match, and found stays nullptr when nothing matches.
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if ((*s->match)(child, Text(child))) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Compares the whole text exactly; when several controls share it, the first in enumeration order
// wins.
HWND ControlWithText(HWND window, const std::wstring& text) {
    return Control(window, [&](HWND, const std::wstring& t) { return t == text; });
}

void ClickControl(HWND control) {
    RECT rc;
    GetWindowRect(control, &rc);
    // Clicks the middle of the control; GetWindowRect gives screen coordinates, which is what
    // LeftClick is given here.
    LeftClick((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// Opens a window from the tray menu and waits until it shows.
HWND OpenFromTray(Kadrix& k, int row, const wchar_t* cls) {
    // Returns nullptr when the tray menu did not open. The result of WaitFor is not checked, so
    // window stays nullptr when no window of that class appears in time.
    HWND menu = OpenTrayMenu();
    if (!menu) return nullptr;
    ClickMenuRow(menu, kTrayLayout, row);
    HWND window = nullptr;
    WaitFor([&] { return (window = Kadrix::FindProcessWindow(k.Pid(), cls, true)) != nullptr; });
    return window;
}

bool InsideClient(HWND window, HWND control) {
    RECT client, rc;
    GetClientRect(window, &client);
    GetWindowRect(control, &rc);
    // Treats the RECT as two POINTs and maps both corners from screen into the window's client
    // coordinates, so they compare directly with the client rect, whose origin is 0,0. An empty
    // control rect counts as outside.
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&rc), 2);
    return rc.left >= 0 && rc.top >= 0 && rc.right <= client.right && rc.bottom <= client.bottom &&
           rc.right > rc.left && rc.bottom > rc.top;
}

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Only the existence of ProgramKadrix under the per-user Run key is asked; null buffers skip
// reading its data, so a value of any type counts.
bool RunValuePresent() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool present = RegQueryValueExW(key, L"ProgramKadrix", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

// A missing key or value leaves nothing to do; the result of the delete is not checked.
void DeleteRunValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"ProgramKadrix");
        RegCloseKey(key);
    }
}

TEST(SettingsDialog, ChosenHotKeyReplacesCtrlP) {
    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\n");
    k.StartAndWaitReady();
    HWND settings = OpenFromTray(k, kSettingsRow, L"TForm_SettingsProgram");
    ASSERT_NE(settings, nullptr);
    // Ticks the Shift modifier; the edit showing P holds the key, and typing S there replaces it.
    ClickControl(ControlWithText(settings, L"Shift"));
    HWND edit = ControlWithText(settings, L"P");
    ASSERT_NE(edit, nullptr);
    ClickControl(edit);
    Press('S');
    ASSERT_TRUE(WaitFor([&] { return Text(edit) == L"S"; }));
    Press(VK_RETURN);  // the default button, Close
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(settings); }));

    // Polled because the new hot key is registered by the other process after its window closes;
    // the old Ctrl+P must be released at the same time.
    ASSERT_TRUE(WaitFor([] { return HotKeyTaken(MOD_SHIFT, 'S'); }));
    EXPECT_FALSE(HotKeyTaken(MOD_CONTROL, 'P'));
    HWND overlay = k.MainWindow();
    Press('S', {VK_SHIFT});
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(overlay) != FALSE; })) << "Shift+S opened no capture";
    Press(VK_ESCAPE);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(overlay); }));
    const std::string file = ReadFile(k.SettingsPath());
    // HotKey1 holds modifier flags, 4 being MOD_SHIFT, and HotKey2 the virtual key, 83 being 'S'.
    EXPECT_NE(file.find("HotKey1=4"), std::string::npos) << file;
    EXPECT_NE(file.find("HotKey2=83"), std::string::npos) << file;
}

TEST(SettingsDialog, TickingAutorunWritesTheRunValueOnClose) {
    // Cleared first so that a value left in the registry cannot satisfy the checks; the ASSERT
    // after start-up shows that AutoRun=0 writes nothing at start.
    DeleteRunValue();
    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\nAutoRun=0\r\n");
    k.StartAndWaitReady();
    ASSERT_FALSE(RunValuePresent());
    HWND settings = OpenFromTray(k, kSettingsRow, L"TForm_SettingsProgram");
    ASSERT_NE(settings, nullptr);
    // The autorun check box is matched loosely, by a caption containing Kadrix and an opening
    // parenthesis, not by its exact wording.
    HWND autorun =
        Control(settings, [](HWND, const std::wstring& t) { return t.find(L"Kadrix") != std::wstring::npos &&
                                                                   t.find(L"(") != std::wstring::npos; });
    ASSERT_NE(autorun, nullptr);
    ClickControl(autorun);
    ClickControl(ControlWithText(settings, L"Закрыть"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(settings); }));
    // The Run value is expected only after Close, so it is polled.
    EXPECT_TRUE(WaitFor(RunValuePresent)) << "no Run value after closing";
    DeleteRunValue();
}

TEST(AboutDialog, ShowsTheVersionAndThisBuildsDate) {
    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\n");
    k.StartAndWaitReady();
    HWND about = OpenFromTray(k, kAboutRow, L"TForm_About");
    ASSERT_NE(about, nullptr);
    // Prefixing the empty literal with L makes the concatenation with the version macro a wide
    // literal.
    HWND version = Control(about, [](HWND, const std::wstring& t) { return t.find(L"" KADRIX_VERSION_TEXT) != std::wstring::npos; });
    ASSERT_NE(version, nullptr);
    // The version label must also carry the bitness, such as (64-bit.
    EXPECT_NE(Text(version).find(L"(64-"), std::wstring::npos);

    const std::string exe = ReadFile(k.Exe());
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(exe.data()), exe.size());
    // Reads the executable as it lies on disk (PeLayout::File, not mapped) and takes the resource
    // time stamp; an empty result fails the test.
    const auto stamp = kadrix::ResourceTimeDateStamp(bytes, kadrix::PeLayout::File);
    ASSERT_TRUE(stamp);
    const kadrix::DateTime built = kadrix::DecodeDosDateTime(*stamp);
    // A stamp that decodes to the zero date would make the date check meaningless.
    ASSERT_NE(built, kadrix::kZeroDateTime);
    // Keeps ":" as the time separator if the user locale cannot be read into the 8-character
    // buffer.
    wchar_t separator[8] = L":";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIME, separator, 8);
    const std::u16string line = kadrix::DateBuildLine(u"", built, std::u16string(separator, separator + wcslen(separator)));
    const std::wstring date(line.begin() + 1, line.end());  // without the leading blank
    // A suffix match, so whatever words the label puts before the date do not matter.
    HWND dateLabel = Control(about, [&](HWND, const std::wstring& t) {
        return t.size() >= date.size() && t.compare(t.size() - date.size(), date.size(), date) == 0;
    });
    EXPECT_NE(dateLabel, nullptr) << "no label ends with this build's date";
    ClickControl(ControlWithText(about, L"Закрыть"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));
}

// At 144 DPI both windows are sized for it: their Close buttons lie inside
// them and a click on them closes.
TEST(DialogsAtHighDpi, CloseButtonsVisibleAndClickableAt144Dpi) {
    HKEY desktop = nullptr;
    // LogPixels under Control Panel\Desktop is set to 144 before Kadrix starts. Restore's
    // destructor puts back the old value, or deletes it if there was none, also when an ASSERT
    // returns early.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ | KEY_SET_VALUE, &desktop),
              ERROR_SUCCESS);
    // size goes in as the buffer size and comes back as the bytes read.
    DWORD old = 0, size = sizeof old;
    const bool hadValue = RegQueryValueExW(desktop, L"LogPixels", nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&old), &size) == ERROR_SUCCESS;
    const DWORD dpi = 144;
    RegSetValueExW(desktop, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    struct Restore {
        HKEY key;
        bool had;
        DWORD value;
        ~Restore() {
            if (had) {
                RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
            } else {
                RegDeleteValueW(key, L"LogPixels");
            }
            RegCloseKey(key);
        }
    } restore{desktop, hadValue, old};

    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\n");
    k.StartAndWaitReady();
    struct Window {
        int row;
        const wchar_t* cls;
        int clientWidth96;
    } windows[] = {{kSettingsRow, L"TForm_SettingsProgram", 674}, {kAboutRow, L"TForm_About", 420}};
    for (const Window& w : windows) {
        // Narrows the class name character by character, which suffices for these ASCII names.
        SCOPED_TRACE(std::string(w.cls, w.cls + wcslen(w.cls)));
        HWND window = OpenFromTray(k, w.row, w.cls);
        ASSERT_NE(window, nullptr);
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, w.clientWidth96 * 3 / 2) << "not laid out for 144 DPI";
        HWND close = ControlWithText(window, L"Закрыть");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(InsideClient(window, close));
        ClickControl(close);
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(window); })) << "the Close button took no click";
    }
}

}  // namespace

namespace {

// Clicks tab `index` of a tab control in the program's process: the item's
// place is asked for through memory of that process.
void ClickTab(DWORD pid, HWND tabs, int index) {
    // TCM_GETITEMRECT writes its RECT through the lParam pointer inside the tab control's own
    // process, so the buffer is allocated there and read back with ReadProcessMemory.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    RECT rc{};
    const bool got = SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote)) &&
                     ReadProcessMemory(process, remote, &rc, sizeof rc, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    // Checked only after the remote buffer and the process handle are released.
    ASSERT_TRUE(got);
    // The item rect is relative to the tab control; mapping both corners to the screen gives
    // LeftClick its point.
    MapWindowPoints(tabs, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    LeftClick((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// Types the text as keys of the current layout.
void TypeText(const std::wstring& text) {
    for (const wchar_t c : text) {
        // VkKeyScanW returns -1 when no key of the current layout types the character; bit 0 of
        // the high byte means Shift is needed.
        const SHORT key = VkKeyScanW(c);
        ASSERT_NE(key, -1) << "no key types " << static_cast<int>(c);
        if (HIBYTE(key) & 1) {
            Press(LOBYTE(key), {VK_SHIFT});
        } else {
            Press(LOBYTE(key));
        }
    }
}

// An edit of the Screenshots page: the key's shows dots, the address's does not.
HWND UploadEdit(HWND settings, bool key) {
    return Control(settings, [key](HWND child, const std::wstring&) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // Read-only and centred edits are skipped; of the rest, the first edit whose password
        // style matches key is returned.
        if (_wcsicmp(cls, L"Edit") != 0 || (style & (ES_READONLY | ES_CENTER))) return false;
        return ((style & ES_PASSWORD) != 0) == key;
    });
}

void CloseSettings(HWND settings) {
    Press(VK_RETURN);  // the default button, Close
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(settings); }));
}

}  // namespace

TEST(SettingsDialog, UploadAddressAndKeyAreSetOnTheScreenshotsPage) {
    Kadrix k;
    k.WriteSettings("[Main]\r\nShowHint=0\r\n[Upload]\r\nHost=old.example.org\r\n");
    k.StartAndWaitReady();
    HWND settings = OpenFromTray(k, kSettingsRow, L"TForm_SettingsProgram");
    ASSERT_NE(settings, nullptr);
    HWND host = UploadEdit(settings, false);
    HWND key = UploadEdit(settings, true);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Text(host), L"old.example.org");

    // Unchanged in the window: a value written by hand meanwhile survives the close.
    std::string file = ReadFile(k.SettingsPath());
    // Edits the file by hand while the window is open; 15 is the length of old.example.org. Since
    // neither edit was touched, closing must keep the hand-written host and write no Key line.
    file.replace(file.find("old.example.org"), 15, "hand.example.org");
    WriteFile(k.SettingsPath(), file);
    CloseSettings(settings);
    file = ReadFile(k.SettingsPath());
    EXPECT_NE(file.find("Host=hand.example.org"), std::string::npos) << file;
    EXPECT_EQ(file.find("Key="), std::string::npos) << file;

    // Typed in the window: both reach the file.
    settings = OpenFromTray(k, kSettingsRow, L"TForm_SettingsProgram");
    ASSERT_NE(settings, nullptr);
    // Reuses the host handle found at the first showing, so the test relies on the window being
    // hidden, not rebuilt, between showings.
    EXPECT_EQ(Text(host), L"hand.example.org") << "the edit shows the file at each showing";
    // Tab index 1 is the second page, the one holding the upload edits.
    ClickTab(k.Pid(), Control(settings, [](HWND child, const std::wstring&) {
                 wchar_t cls[32] = {};
                 GetClassNameW(child, cls, 32);
                 return _wcsicmp(cls, WC_TABCONTROLW) == 0;
             }), 1);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host) != FALSE; }));
    ClickControl(host);
    // Ctrl+A selects the old address so the typed text replaces it.
    Press('A', {VK_CONTROL});
    TypeText(L"https://uploads.example.org:8443");
    ClickControl(key);
    TypeText(L"s3cret-Key");
    ASSERT_TRUE(WaitFor([&] { return Text(host) == L"https://uploads.example.org:8443"; })) << Narrow(Text(host));
    CloseSettings(settings);
    // Waits for the key first, since the file is written after the close; the host is then matched
    // up to its CRLF so that nothing trails it.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(k.SettingsPath()).find("Key=s3cret-Key") != std::string::npos; }));
    file = ReadFile(k.SettingsPath());
    EXPECT_NE(file.find("Host=https://uploads.example.org:8443\r\n"), std::string::npos) << file;

    // An address that cannot be read is said at close; the rest is still saved.
    settings = OpenFromTray(k, kSettingsRow, L"TForm_SettingsProgram");
    ASSERT_NE(settings, nullptr);
    ClickTab(k.Pid(), Control(settings, [](HWND child, const std::wstring&) {
                 wchar_t cls[32] = {};
                 GetClassNameW(child, cls, 32);
                 return _wcsicmp(cls, WC_TABCONTROLW) == 0;
             }), 1);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(host) != FALSE; }));
    HWND saveInFile = ControlWithText(settings, L"Сохранять скриншот в файл");
    ASSERT_NE(saveInFile, nullptr);
    // Toggles the save-to-file check box, whose caption is matched exactly, so the test can see
    // that this change is saved although the address is refused.
    ClickControl(saveInFile);
    ClickControl(host);
    Press('A', {VK_CONTROL});
    TypeText(L"ftp://uploads");
    CloseSettings(settings);
    const std::wstring box = TakeBoxText(k.Pid());
    EXPECT_NE(box.find(L"ftp://uploads"), std::wstring::npos) << Narrow(box);
    file = ReadFile(k.SettingsPath());
    EXPECT_NE(file.find("SaveInFile=0"), std::string::npos) << file;
    EXPECT_NE(file.find("Host=https://uploads.example.org:8443\r\n"), std::string::npos) << file;
}
