/*
 * Turns system sources into wide strings: an error code's message, a window's text, and the
 * running executable's path and folder.
 */
#include "win32/WinText.h"

#include <vector>

namespace kadrix::win {

std::wstring SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When FormatMessageW finds no text it returns 0, and a generic "System error N." is used, so
    // the result is never empty.
    std::wstring text = length ? std::wstring(buffer, length) : L"System error " + std::to_wstring(code) + L".";
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

std::wstring WindowText(HWND hwnd) {
    // One extra character leaves room for the terminator GetWindowTextW writes; the resize then
    // trims to the count actually copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ExePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A return equal to the buffer size means the path was cut short, so the buffer doubles
        // (260, 520, ...) until the whole path fits.
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ExeDirectory() {
    const std::wstring path = ExePath();
    // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the folder is empty;
    // "C:\a\k.exe" gives "C:\a\".
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

}  // namespace kadrix::win
