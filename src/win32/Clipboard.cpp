/*
 * Opens the clipboard, retrying while another program holds it, and puts a bitmap or UTF-16 text
 * on it. Each failure becomes an Error carrying the system's message for the last error code. The
 * constructor must succeed before SetBitmap or SetText is called.
 */
#include "win32/Clipboard.h"

#include <cstring>

#include "core/Error.h"
#include "win32/WinText.h"

namespace kadrix::win {

ClipboardSession::ClipboardSession(HWND owner) {
    // Tries 21 times with a 10 ms sleep between tries, about 200 ms in all, then throws with the
    // last error.
    for (int attempt = 0;; ++attempt) {
        if (OpenClipboard(owner)) return;
        const DWORD code = GetLastError();
        if (attempt == 20) throw Error(FormatText(u"Cannot open clipboard: %s", {U(SystemErrorText(code))}));
        Sleep(10);
    }
}

void ClipboardSession::SetBitmap(Bitmap bitmap) {
    // On success the clipboard takes the bitmap and the local object lets go of it; on failure the
    // local object keeps it.
    if (SetClipboardData(CF_BITMAP, bitmap.Get())) {
        bitmap.Release();  // the clipboard's now
    } else {
        throw Error(FormatText(u"Cannot open clipboard: %s", {U(SystemErrorText(GetLastError()))}));
    }
}

void ClipboardSession::SetText(const std::wstring& text) {
    // Counts the terminating null too, so L"abc" takes 4 × 2 = 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!memory) throw Error(u"Not enough memory for the clipboard.");
    void* data = GlobalLock(memory);
    if (!data) {
        GlobalFree(memory);
        throw Error(u"Not enough memory for the clipboard.");
    }
    std::memcpy(data, text.c_str(), bytes);
    GlobalUnlock(memory);
    // On success the clipboard owns the memory, so it is freed here only on failure.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) {
        GlobalFree(memory);
        throw Error(FormatText(u"Cannot open clipboard: %s", {U(SystemErrorText(GetLastError()))}));
    }
}

}  // namespace kadrix::win
