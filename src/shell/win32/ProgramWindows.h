#pragma once
// The program's three windows, created in their fixed order: the overlay
// first, so that it is the main window and exists before anything registers
// a hot key on it; then the settings are read and applied and the tray icon
// shows; then the About box and, last, the settings window, because making it
// puts the texts on the About box. They are destroyed in the reverse order.
// The windows reach each other only through the narrow interfaces this
// object hands them.
#include <optional>
#include <string>

#include "about/win32/About.h"
#include "overlay/win32/Background.h"
#include "shell/WindowCommands.h"
#include "settings/win32/SettingsProgram.h"
#include "win32/Handles.h"

namespace kadrix {

class ProgramWindows : private WindowCommands {
    // The thread's COM apartment, entered once the tray icon shows (ole32
    // loads then); first member, so it ends after the windows.
    std::optional<kadrix::win::ComApartment> com_;

public:
    // appFolder holds Settings.ini and Languages, and ends with a backslash.
    explicit ProgramWindows(const std::wstring& appFolder);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // The message loop, until the main window closes. Errors raised by the
    // handlers are shown here, between two messages, one box at a time.
    int Run();

    TForm_Background background;
    TForm_About about;
    TForm_SettingsProgram settings;

private:
    void ShowSettings() override;
    void ShowAbout() override;
    void CloseSettingsAndAbout() override;
};

// Creates the windows and runs the message loop. A start-up that cannot
// create its windows shows one box saying why and returns non-zero.
int RunProgram(const std::wstring& appFolder) noexcept;

}  // namespace kadrix
