// Kadrix killed in the middle of writing Settings.ini or a screenshot: the
// final file is never half written, and the temporary file the write left
// is gone after the next start.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/TemporaryFileName.h"
#include "e2e/E2e.h"
#include "image/Bmp.h"

using namespace e2e;

namespace {

bool IsTemporary(const std::wstring& name) {
    return kadrix::IsTemporaryFileName(std::u16string(name.begin(), name.end()));
}

std::vector<std::wstring> Temporaries(const std::wstring& folder) {
    auto names = FolderEntries(folder, true);
    std::erase_if(names, [](const std::wstring& n) { return !IsTemporary(n); });
    return names;
}

// The temporary being written in the folder right now, if any: its writer
// holds it open, shared with no one. Empty when none is.
std::wstring Writing(const std::wstring& folder) {
    for (const auto& name : Temporaries(folder)) {
        HANDLE h = CreateFileW((folder + name).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            return name;
        }
    }
    return {};
}

std::string NarrowNames(const std::vector<std::wstring>& names) {
    std::string out;
    for (const auto& n : names) out += std::string(n.begin(), n.end()) + " ";
    return out;
}

// Settings.ini in the exact form Kadrix writes, so rewriting it at start-up
// gives the same bytes; large enough that the write takes a while.
std::string LargeSettings() {
    std::string text = "\xEF\xBB\xBF[Main]\r\nShowHint=0\r\n\r\n[Filler]\r\n";
    for (int i = 0; text.size() < (12u << 20); ++i) {
        text += "Key" + std::to_string(i) + "=" + std::string(80, 'a' + i % 26) + "\r\n";
    }
    return text + "\r\n";
}

constexpr int kRounds = 6;

}  // namespace

TEST(InterruptedWrite, AKilledSettingsWriteLeavesNoFileAfterTheNextStart) {
    Kadrix k;
    const std::string settings = LargeSettings();
    WriteFile(k.SettingsPath(), settings);
    int interrupted = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_NE(k.Start().hProcess, nullptr);
        // Start-up rewrites Settings.ini: kill Kadrix as soon as that write has begun.
        std::wstring writing;
        WaitFor([&] { return !(writing = Writing(k.Dir())).empty() || !k.Running(); }, 30s);
        k.Kill();
        if (!writing.empty() && FileExists(k.Dir() + writing)) ++interrupted;
        ASSERT_EQ(ReadFile(k.SettingsPath()), settings) << "round " << round << ": Settings.ini was damaged";
    }
    ASSERT_GT(interrupted, 0) << "no write was interrupted, so this test proved nothing";

    k.StartAndWaitReady();
    EXPECT_TRUE(WaitFor([&] { return Temporaries(k.Dir()).empty(); })) << NarrowNames(Temporaries(k.Dir()));
    EXPECT_EQ(ReadFile(k.SettingsPath()), settings);
}

TEST(InterruptedWrite, AKilledScreenshotWriteLeavesNoFileAfterTheNextCapture) {
    Kadrix k;
    const std::wstring shots = k.Dir() + L"shots\\";
    CreateDirectoryW(shots.c_str(), nullptr);
    k.WriteSettings("[Main]\r\nShowHint=0\r\n[Screenshot]\r\nSavePath=" + std::string(shots.begin(), shots.end()) +
                    "\r\nSaveInFile=1\r\nUploadOnServer=0\r\nFormatSaveInFile=1\r\n");
    auto capture = [&](int x0, int y0, int x1, int y1) {
        k.StartAndWaitReady();
        HWND overlay = k.MainWindow();
        OpenCaptureAt(overlay, 700, 700);
        Drag(overlay, x0, y0, x1, y1);
        Press(VK_RETURN);
    };

    bool interrupted = false;
    for (int round = 0; round < kRounds && !interrupted; ++round) {
        // Nearly the whole screen as BMP: about 6 MB to write.
        capture(5, 5, 1900, 1060);
        std::wstring writing;
        WaitFor([&] { return !(writing = Writing(shots)).empty(); }, 20s);
        k.Kill();
        ClipCursor(nullptr);
        ReleaseAllKeys();
        interrupted = !writing.empty() && FileExists(shots + writing);
    }
    ASSERT_TRUE(interrupted) << "no write was interrupted, so this test proved nothing";

    auto screenshots = [&] {
        auto names = FolderEntries(shots, true);
        std::erase_if(names, IsTemporary);
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = screenshots();
    capture(250, 250, 450, 400);
    // The new screenshot is there and the interrupted write's file is gone.
    ASSERT_TRUE(WaitFor([&] { return screenshots().size() == before.size() + 1 && Temporaries(shots).empty(); }))
        << NarrowNames(FolderEntries(shots, true));
    // Every screenshot there is whole.
    for (const auto& name : screenshots()) {
        EXPECT_NO_THROW(kadrix::DecodeBmp(ReadFile(shots + name))) << std::string(name.begin(), name.end());
    }
    EXPECT_TRUE(Temporaries(shots).empty()) << NarrowNames(FolderEntries(shots, true));
}

// What a crash in the middle of a screenshot write leaves: a hidden, closed
// temporary in the screenshot folder. The next start removes it before any
// capture, and leaves every file that is not one of Kadrix's own.
TEST(InterruptedWrite, AScreenshotTemporaryLeftByACrashGoesAtTheNextStart) {
    Kadrix k;
    const std::wstring shots = k.Dir() + L"shots\\";
    CreateDirectoryW(shots.c_str(), nullptr);
    const std::wstring left = shots + L".~kx0123abcd.tmp";
    WriteFile(left, "half a picture");
    SetFileAttributesW(left.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::vector<std::wstring> foreign = {L".~other.tmp", L".~kadrix-1812-01da2b3c4d5e6f70-x.jpg.tmp",
                                               L"2026.12.10 12-25-09.jpg"};
    for (const auto& name : foreign) WriteFile(shots + name, "not Kadrix's");
    k.WriteSettings("[Main]\r\nShowHint=0\r\n[Screenshot]\r\nSavePath=" + std::string(shots.begin(), shots.end()) +
                    "\r\nSaveInFile=1\r\nUploadOnServer=0\r\n");
    k.StartAndWaitReady();
    EXPECT_TRUE(WaitFor([&] { return !FileExists(left); })) << NarrowNames(FolderEntries(shots, true));
    for (const auto& name : foreign) EXPECT_TRUE(FileExists(shots + name)) << Narrow(name);
}
