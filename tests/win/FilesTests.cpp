/*
 * Tests the file layer against a real folder. Reads over a byte cap fail with a message that names
 * the file and the limit. Safe writes leave only the plain target behind. Stale temporaries are
 * removed only when no running process still holds them. Folder gives each test an empty directory
 * it can seed and list; ChildProcess supplies a suspended process that can own an open file
 * handle, so a temporary looks like a live writer's; ErrorOf turns a thrown Error into its
 * message, so failures compare as strings.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/Error.h"
#include "core/TemporaryFileName.h"
#include "support/TempFolder.h"
#include "win32/Files.h"
#include "win32/WinText.h"

using namespace kadrix;
using namespace kadrix::win;

namespace {

// A fresh folder of the test's own, removed with everything in it.
struct Folder {
    // Declared before path, so it is built first and path can bind to the string it owns; names
    // are appended to path with no separator added.
    testsupport::TempFolder folder;
    const std::wstring& path = folder.Path();
    // Every file name in the folder, hidden ones included, sorted.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found;
        // The pattern matches every entry, hidden ones too; directories, including the dot
        // entries, are dropped below, and an unreadable folder gives an empty list.
        HANDLE h = FindFirstFileW((path + L"*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
        } while (FindNextFileW(h, &found));
        FindClose(h);
        // Sorting makes the comparison with an expected vector independent of the order the folder
        // is enumerated in.
        std::sort(names.begin(), names.end());
        return names;
    }
    void Put(const std::wstring& name, const std::string& bytes) const {
        // CREATE_ALWAYS replaces any existing content, and the handle is closed at once, so
        // nothing is held open after Put.
        HANDLE h = CreateFileW((path + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
    }
};

// A finished action yields "(no error)", so a missing failure shows as a string mismatch;
// exceptions of other types are not caught and fail the test.
std::u16string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.Message();
    }
    return u"(no error)";
}

// A process of its own: started suspended, so it runs until the test ends it.
struct ChildProcess {
    PROCESS_INFORMATION info{};
    ChildProcess() {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // CreateProcessW may write into the command-line buffer, so it must be a writable array
        // and not a literal.
        wchar_t cmd[] = L"cmd.exe /c exit 0";
        // Created suspended, the command never runs, so the process lives until End terminates it.
        CreateProcessW(nullptr, cmd, nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                       &si, &info);
    }
    // Creates the file as a writer does (shared with no one) and hands the
    // open handle to this process: the file stays held while it runs.
    void HoldNewFile(const std::wstring& path) const {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                  nullptr);
        HANDLE theirs = nullptr;
        // DUPLICATE_CLOSE_SOURCE closes this process's handle, so the child owns the only handle
        // and the file stays held until that process ends.
        DuplicateHandle(GetCurrentProcess(), file, info.hProcess, &theirs, 0, FALSE,
                        DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
    }
    void End() {
        TerminateProcess(info.hProcess, 0);
        // Waits up to ten seconds, so that the file the child held is released before the test
        // goes on.
        WaitForSingleObject(info.hProcess, 10000);
    }
    ~ChildProcess() {
        End();
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
};

std::wstring TempName(const wchar_t* target, uint64_t tag) { return W(TemporaryFileName(U(target), tag)); }

}  // namespace

TEST(Files, AFileOverTheCapIsReportedWithItsNameAndTheLimit) {
    Folder folder;
    struct Case { size_t cap; size_t size; std::wstring limit; };
    const Case cases[] = {
        {100, 101, L"100 bytes"},
        {kMaxTextFileBytes, kMaxTextFileBytes + 1, L"16 MB"},
    };
    for (const auto& c : cases) {
        folder.Put(L"big.ini", std::string(c.size, 'x'));
        const std::wstring path = folder.path + L"big.ini";
        // The kMaxTextFileBytes case expects its limit written as "16 MB", while the 100-byte cap
        // stays in bytes.
        EXPECT_EQ(W(ErrorOf([&] { ReadFileBytes(path, c.cap); })),
                  L"Cannot open file \"" + path + L"\". The file is larger than " + c.limit +
                      L", the most this program reads.");
        folder.Put(L"big.ini", std::string(c.size - 1, 'x'));
        // value_or("") turns a failed read into size 0, which then shows up as a mismatch.
        EXPECT_EQ(ReadFileBytes(path, c.cap).value_or("").size(), c.size - 1) << "a file at the cap reads";
    }
}

TEST(Files, AReadOnlyTargetIsRefusedAndKeepsItsBytes) {
    Folder folder;
    const std::wstring path = folder.path + L"Settings.ini";
    folder.Put(L"Settings.ini", "old");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(W(ErrorOf([&] { WriteFileSafely(path, "new"); })),
              L"Cannot create file \"" + path + L"\". " + SystemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(path).value_or(""), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"Settings.ini"}) << "a temporary file was left";
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST(Files, AWrittenFileIsPlainAndNoTemporaryStays) {
    Folder folder;
    const std::wstring path = folder.path + L"2026.12.10 12-25-09.bmp";
    // The empty third write checks that shrinking the file to zero bytes also replaces its
    // content.
    for (const std::string bytes : {"first", "second, longer", ""}) {
        WriteFileSafely(path, bytes);
        EXPECT_EQ(ReadFileBytes(path).value_or("?"), bytes);
        EXPECT_EQ(GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
            << "the temporary file's hidden flag came along";
        EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"2026.12.10 12-25-09.bmp"});
    }
}

TEST(Files, OnlyTemporariesOfEndedWritersAreRemoved) {
    Folder folder;
    ChildProcess running, ended;
    const std::wstring held = TempName(L"Settings.ini", 1);
    const std::wstring left = TempName(L"2026.12.10 12-25-09.bmp", 2);
    running.HoldNewFile(folder.path + held);
    ended.HoldNewFile(folder.path + left);
    // Ending this child closes its handle, so `left` is orphaned, as a writer killed mid-write
    // would leave it.
    ended.End();

    const std::wstring kept[] = {
        held,
        L"Settings.ini",
        L"notes.tmp",
        L".~KX1234.tmp",                                     // not a name we make
        L".~kadrix-1812-01da2b3c4d5e6f70-Settings.ini.tmp",  // nor this
    };
    for (const auto& name : kept) {
        // `held` already exists and is open in the running child with no sharing, so it is not
        // written again.
        if (name != held) folder.Put(name, "x");
    }
    // The closed tag-3 temporary is absent from kept, so it is expected to be removed along with
    // `left`.
    folder.Put(TempName(L"Settings.ini", 3), "closed, as a killed write leaves it");

    RemoveStaleTemporaries(folder.path);
    std::vector<std::wstring> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
}

TEST(Files, AWriteClearsStaleTemporariesFromItsFolder) {
    Folder folder;
    folder.Put(TempName(L"2026.12.10 12-25-09.bmp", 9), "half a picture");
    // The target's name differs from the stale temporary's, yet the write still clears that
    // temporary from the shared folder.
    WriteFileSafely(folder.path + L"2026.12.10 12-25-10.bmp", "picture");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"2026.12.10 12-25-10.bmp"});
}
