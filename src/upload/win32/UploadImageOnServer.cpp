#include "upload/win32/UploadImageOnServer.h"

#include "core/Error.h"
#include "image/ScreenshotFile.h"
#include "upload/BoxText.h"
#include "upload/UploadErrors.h"
#include "upload/UploadExchange.h"
#include "win32/Clipboard.h"
#include "win32/ErrorHandler.h"
#include "win32/Files.h"
#include "win32/WinText.h"

using namespace kadrix;
using namespace kadrix::win;

namespace {
constexpr SIZE_T kStackBytes = 512 * 1024;

// The text Ctrl+C copies from the box this thread shows: the whole of it,
// where the box shows it cut (ShortForBox).
thread_local const std::wstring* boxWholeText = nullptr;

LRESULT CALLBACK BoxCopyFilter(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && boxWholeText && msg->message == WM_KEYDOWN && msg->wParam == 'C' &&
        GetKeyState(VK_CONTROL) < 0) {
        try {
            ClipboardSession clipboard(GetAncestor(msg->hwnd, GA_ROOT));
            clipboard.Empty();
            clipboard.SetText(*boxWholeText);
            return TRUE;
        } catch (...) {
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A box of the worker showing `whole` cut to a readable size; Ctrl+C in it
// copies all of `whole`.
void ShowBox(const std::wstring& whole, const std::wstring& caption, UINT flags) {
    const std::wstring shown = W(ShortForBox(U(whole)));
    boxWholeText = &whole;
    HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, BoxCopyFilter, nullptr, GetCurrentThreadId());
    MessageBoxW(nullptr, shown.c_str(), caption.c_str(), flags);
    if (hook) UnhookWindowsHookEx(hook);
    boxWholeText = nullptr;
}
}  // namespace

TThreadUploadImageOnServer::TThreadUploadImageOnServer(bool CreateSuspend, std::string_view ImageJpeg, UploadJob job)
    : MS(ImageJpeg), job_(std::move(job)) {
    // A small stack: the exchange and the message box need far less than the
    // program's 2 MB default, and Wine commits a thread's whole stack and frees
    // it only when the next thread ends.
    thread_.Reset(CreateThread(nullptr, kStackBytes, ThreadProc, this,
                               STACK_SIZE_PARAM_IS_A_RESERVATION | (CreateSuspend ? CREATE_SUSPENDED : 0), nullptr));
    if (!thread_) throw Error(u"Cannot start the upload.");
    SetThreadPriority(thread_.Get(), THREAD_PRIORITY_ABOVE_NORMAL);
}

void TThreadUploadImageOnServer::Start(std::unique_ptr<TThreadUploadImageOnServer> worker) {
    if (ResumeThread(worker->thread_.Get()) == static_cast<DWORD>(-1)) {
        const DWORD code = GetLastError();
        // Still suspended at its first instruction: it holds nothing yet.
        TerminateThread(worker->thread_.Get(), 0);
        WaitForSingleObject(worker->thread_.Get(), INFINITE);
        throw Error(U(worker->job_.texts.ErrorUpload + L"\r\n" + SystemErrorText(code)));
    }
    static_cast<void>(worker.release());  // the thread frees it when it ends
}

DWORD WINAPI TThreadUploadImageOnServer::ThreadProc(void* param) noexcept {
    auto* self = static_cast<TThreadUploadImageOnServer*>(param);
    try {
        self->Execute();
    } catch (...) {
        // Whatever escaped the exchange is still an upload that failed.
        const std::wstring text = CurrentExceptionText();
        try {
            self->ShowFailure(text);
        } catch (...) {
        }
    }
    delete self;
    return 0;
}

void TThreadUploadImageOnServer::ShowFailure(const std::wstring& error) {
    ShowBox(job_.texts.ErrorUpload + L"\r\n" + error + KeepScreenshot(), job_.texts.Caption,
            MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

bool TThreadUploadImageOnServer::PutAddressOnClipboardHere(const std::wstring& address) const noexcept {
    try {
        WindowHandle own(CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr));
        ClipboardSession clipboard(own.Get());
        clipboard.Empty();
        clipboard.SetText(address);
        return true;
    } catch (...) {
        return false;  // held by another program past the retries: the address stays in the menu
    }
}

// With saving off, a failed upload would leave the user with nothing: the
// JPEG goes into the save folder under the usual name. Returns the lines the
// box adds: where it is, or why it could not be written either.
std::wstring TThreadUploadImageOnServer::KeepScreenshot() {
    if (job_.keepFolder.empty() || MS.empty()) {
        MS = std::string();  // the file holds it already: not kept while the box waits
        return {};
    }
    std::wstring path;
    try {
        SYSTEMTIME now;
        GetLocalTime(&now);
        const LocalDateTime stamp{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
        path = W(FreeScreenshotFileName(U(job_.keepFolder), stamp, 0, [](const std::u16string& name) {
            return GetFileAttributesW(reinterpret_cast<const wchar_t*>(name.c_str())) != INVALID_FILE_ATTRIBUTES;
        }));
        WriteFileSafely(path, MS);
    } catch (...) {
        const std::wstring error = CurrentExceptionText();
        return L"\r\n\r\n" + W(KeepFailedText(U(path.empty() ? job_.keepFolder : path), U(error)));
    }
    MS = std::string();
    auto handed = std::make_unique<std::wstring>(path);
    if (PostMessageW(job_.clipboardWriter, kKeptScreenshot, 0, reinterpret_cast<LPARAM>(handed.get()))) {
        static_cast<void>(handed.release());  // the main window owns it now
    }
    return L"\r\n\r\n" + W(KeptText(U(path)));
}

void TThreadUploadImageOnServer::Execute() {
    const UploadErrorLanguage language(job_.texts.Errors);
    if (!job_.setupError.empty()) return ShowFailure(job_.setupError);
    std::optional<UploadTarget> target = ParseUploadHost(U(job_.host));
    // Never a socket error against a host the user never chose.
    if (!target) return ShowFailure(job_.texts.NoHost);
    // Key characters outside ASCII cannot be sent; CheckUploadKey says so.
    for (const wchar_t c : job_.key) target->key += c < 0x80 ? static_cast<char>(c) : '\x01';

    SYSTEMTIME now;
    GetLocalTime(&now);
    const LocalTime moment{{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}, now.wMilliseconds};
    const auto connector = MakeSocketConnector();
    const UploadOutcome outcome = UploadJpeg(*target, MS, moment, *connector);
    // The JPEG is not held while a box waits for the user; a failure keeps it
    // in a file first when saving is off.
    if (outcome.kind == UploadOutcome::Kind::Address) MS = std::string();

    switch (outcome.kind) {
    case UploadOutcome::Kind::Failure:
        ShowFailure(W(outcome.text));
        break;
    case UploadOutcome::Kind::Refusal:
        ShowBox(W(outcome.text) + KeepScreenshot(), job_.texts.Caption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
        break;
    case UploadOutcome::Kind::Address: {
        // Stored first, so that it survives a clipboard held by another program.
        job_.lastAddress->Set(W(outcome.text));
        DWORD_PTR written = 0;
        const bool answered = SendMessageTimeoutW(job_.clipboardWriter, kPutAddressOnClipboard, 0, 0,
                                                  SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, 5000, &written) != 0;
        // A main window too busy to answer in time: the worker writes the
        // address through a window of its own, so success is never silent.
        const bool onClipboard = answered ? written != 0 : PutAddressOnClipboardHere(W(outcome.text));
        // The box says the link is on the clipboard: only when it is. One held
        // by another program keeps the user's contents, and the address
        // waits in the tray menu.
        if (onClipboard) {
            MessageBoxW(nullptr, job_.texts.SuccessfulUpload.c_str(), job_.texts.Caption.c_str(),
                        MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
        }
        break;
    }
    }
}
