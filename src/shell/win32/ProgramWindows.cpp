#include "shell/win32/ProgramWindows.h"

#include <memory>

#include <windows.h>
#include <commctrl.h>

#include "win32/ErrorHandler.h"
#include "win32/Files.h"

using namespace kadrix;
using namespace kadrix::win;

ProgramWindows::ProgramWindows(const std::wstring& appFolder)
    : background(settings, *this), settings(background, about, appFolder) {
    background.Create();
    // The settings first, without their window: the hot key is taken and the
    // tray icon shows before the About box and the settings window, which
    // the first capture does not need, are made.
    settings.Load();
    background.ShowTrayIcon();
    // COM for the shell's folder browser and open calls, and the common
    // controls of the two dialogs: ole32 and comctl32 load here, at their
    // first call, after the icon shows.
    com_.emplace();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    settings.FinishLoad();
    // What a screenshot write cut off in an earlier run left in the
    // screenshot folder: removed now, not only at the next capture there.
    const std::wstring savePath = settings.GetSavePath();
    const size_t slash = savePath.find_last_of(L"\\/");
    if (slash != std::wstring::npos) Guarded([&] { RemoveStaleTemporaries(savePath.substr(0, slash + 1)); });
    about.Create(background.Handle());
    settings.Create(background.Handle());
}

ProgramWindows::~ProgramWindows() {
    settings.DestroyHandle();
    about.DestroyHandle();
    background.DestroyHandle();
}

int ProgramWindows::Run() {
    MSG msg;
    ShowPendingErrors();
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(settings.Handle(), &msg) && !IsDialogMessageW(about.Handle(), &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ShowPendingErrors();
    }
    return 0;
}

void ProgramWindows::ShowSettings() { settings.Show(); }
void ProgramWindows::ShowAbout() { about.Show(); }

void ProgramWindows::CloseSettingsAndAbout() {
    if (settings.Visible()) settings.Close();
    if (about.Visible()) about.Close();
}

int kadrix::RunProgram(const std::wstring& appFolder) noexcept {
    try {
        // What an interrupted write of an earlier run left beside Settings.ini.
        Guarded([&] { RemoveStaleTemporaries(appFolder); });
        const auto windows = std::make_unique<ProgramWindows>(appFolder);
        return windows->Run();
    } catch (...) {
        ReportError(L"Kadrix cannot start.\r\n" + CurrentExceptionText());
    }
    ShowPendingErrors();
    return 1;
}
