#pragma once
// The clipboard, opened for one operation. Another program may hold it for a
// moment, so opening retries briefly before it gives up with
// "Cannot open clipboard: %s".
#include <windows.h>

#include <string>

#include "win32/Handles.h"

namespace kadrix::win {

class ClipboardSession {
public:
    explicit ClipboardSession(HWND owner);
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    ~ClipboardSession() { CloseClipboard(); }

    void Empty() { EmptyClipboard(); }
    // The clipboard takes the bitmap over once it holds it; on failure the
    // bitmap is freed with the owner.
    void SetBitmap(Bitmap bitmap);
    void SetText(const std::wstring& text);
};

}  // namespace kadrix::win
