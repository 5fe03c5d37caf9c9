#include "win32/Files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "core/Error.h"
#include "core/TemporaryFileName.h"
#include "win32/Handles.h"
#include "win32/WinText.h"

namespace kadrix::win {

namespace {

[[noreturn]] void Fail(const wchar_t* pattern, const std::wstring& path, const std::wstring& cause) {
    throw Error(FormatText(U(pattern), {U(path), U(cause)}));
}

[[noreturn]] void Fail(const wchar_t* pattern, const std::wstring& path, DWORD code) {
    Fail(pattern, path, SystemErrorText(code));
}

// "16 MB" rather than 16777216 where it divides evenly.
std::wstring SizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_wstring(bytes >> 20) + L" MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_wstring(bytes >> 10) + L" KB";
    return std::to_wstring(bytes) + L" bytes";
}

// A tag for the next temporary name: the process id and a count keep two
// writes apart, the clock two runs that got the same id.
uint64_t NextTag() {
    static std::atomic<uint64_t> count{0};
    const uint64_t mixed = (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^ (GetTickCount64() << 12) ^
                           count.fetch_add(1);
    return mixed * 0x9E3779B97F4A7C15ull >> 16;
}

// Creates the temporary for the target, open for writing and for its rename,
// shared with no one: while this handle is open nobody can delete it, so a
// temporary that can be deleted is a leftover. Tries other tags while the
// name is in use.
FileHandle CreateTemporary(const std::wstring& folder, const std::wstring& targetName, const std::wstring& path) {
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 16 && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS); ++attempt) {
        const std::wstring temp = folder + W(TemporaryFileName(U(targetName), NextTag()));
        FileHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                                    nullptr));
        if (file) return file;
        code = GetLastError();
    }
    Fail(L"Cannot create file \"%s\". %s", path, code);
}

// Gives the open temporary the target's name, replacing the target.
bool RenameOpenFile(HANDLE file, const std::wstring& target) {
    const size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), info->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Each folder is searched once per run: leftovers come from processes that
// ended before, and a search per screenshot would slow every save in a large
// folder. True the first time a folder is named.
bool FirstSearch(const std::wstring& folder) {
    static std::mutex lock;
    static std::set<std::wstring> searched;
    std::lock_guard guard(lock);
    return searched.insert(folder).second;
}

void DeleteLeftovers(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const std::wstring pattern = folder + W(kTemporaryFilePattern);
    FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    if (!search) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // A writer at work holds its temporary shared with no one: the
        // delete fails for it, and succeeds only for what a writer left.
        if (IsTemporaryFileName(U(found.cFileName))) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search.Get(), &found));
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t maxBytes) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) {
            return std::nullopt;
        }
        Fail(L"Cannot open file \"%s\". %s", path, code);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;

    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Fail(L"Cannot open file \"%s\". %s", path, GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) Fail(L"Cannot open file \"%s\". %s", path, GetLastError());
    // The system has no text of its own for this (Wine shows "System error 223.").
    if (static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
        Fail(L"Cannot open file \"%s\". %s", path,
             L"The file is larger than " + SizeText(maxBytes) + L", the most this program reads.");
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr)) {
            Fail(L"Cannot open file \"%s\". %s", path, GetLastError());
        }
        if (got == 0) break;  // the file shrank while we read it
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

void WriteFileSafely(const std::wstring& path, std::string_view bytes) {
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);

    // Replacing goes through a rename, which Wine allows over a read-only file.
    const DWORD target = GetFileAttributesW(path.c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        Fail(L"Cannot create file \"%s\". %s", path, ERROR_ACCESS_DENIED);
    }
    if (FirstSearch(folder)) DeleteLeftovers(folder);

    FileHandle file = CreateTemporary(folder, path.substr(folder.size()), path);
    DWORD code = ERROR_SUCCESS;
    size_t done = 0;
    while (code == ERROR_SUCCESS && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr)) code = GetLastError();
        done += written;
    }
    if (code == ERROR_SUCCESS && !FlushFileBuffers(file.Get())) code = GetLastError();
    // The rename keeps the attributes: unhide before the file takes the target's name.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (code == ERROR_SUCCESS && !SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic)) {
        code = GetLastError();
    }
    // Renamed while still open, so that no moment leaves it deletable under its temporary name.
    if (code == ERROR_SUCCESS && !RenameOpenFile(file.Get(), path)) code = GetLastError();
    if (code != ERROR_SUCCESS) {
        // Deleted as the handle closes, by the handle that may.
        FILE_DISPOSITION_INFO dispose{TRUE};
        SetFileInformationByHandle(file.Get(), FileDispositionInfo, &dispose, sizeof dispose);
        file.Reset();
        Fail(L"Cannot create file \"%s\". %s", path, code);
    }
}

void RemoveStaleTemporaries(const std::wstring& folder) {
    FirstSearch(folder);
    DeleteLeftovers(folder);
}

}  // namespace kadrix::win
