// The settings window's folder chooser: the system's folder browser, rooted
// at the computer, opening on the save folder, whose choice goes to
// Edit_SavePath.
#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <optional>
#include <string>

#include "settings/win32/SettingsProgram.h"

using namespace kadrix;
using namespace kadrix::win;

namespace {

// Shell item id lists are freed with CoTaskMemFree. ItemIdList frees the lists from
// SHParseDisplayName and SHBrowseForFolderW when it leaves scope.
struct CoTaskFree {
    void operator()(void* p) const { CoTaskMemFree(p); }
};
using ItemIdList = std::unique_ptr<ITEMIDLIST, CoTaskFree>;

// Reaches BrowseCallback through lParam. It lives on the stack of Button_SelectSavePathClick,
// which is still running while the modal browser calls back.
struct BrowseStart {
    std::wstring folder;
    HWND mainWindow;
};

int CALLBACK BrowseCallback(HWND browser, UINT msg, LPARAM, LPARAM data) {
    // Only the initialization message is acted on, and 0 is returned for every message.
    if (msg != BFFM_INITIALIZED) return 0;
    const auto* start = reinterpret_cast<const BrowseStart*>(data);
    // Centred on the monitor of the program's main window.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT rc;
    if (GetMonitorInfoW(MonitorFromWindow(start->mainWindow, MONITOR_DEFAULTTOPRIMARY), &monitor) &&
        GetWindowRect(browser, &rc)) {
        const RECT& m = monitor.rcMonitor;
        // For example, with a monitor spanning 0 to 1920 and a dialog 600 wide, the left edge is 0
        // + (1920 - 600) / 2 = 660.
        SetWindowPos(browser, nullptr, m.left + (m.right - m.left - (rc.right - rc.left)) / 2,
                     m.top + (m.bottom - m.top - (rc.bottom - rc.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The folder is preselected only if it exists. TRUE tells the browser that lParam is a path
    // string, not an id list.
    if (GetFileAttributesW(start->folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(start->folder.c_str()));
    }
    return 0;
}

}  // namespace

void TForm_SettingsProgram::Button_SelectSavePathClick() {
    // The settings window's owner stands for the main window. If there is none, the null handle
    // makes MonitorFromWindow fall back to the primary monitor.
    const BrowseStart start{GetSavePath(), GetWindow(Handle(), GW_OWNER)};
    PIDLIST_ABSOLUTE rootRaw = nullptr;
    // If parsing fails, rootRaw stays null and root holds null.
    SHParseDisplayName(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", nullptr, &rootRaw, 0, nullptr);
    const ItemIdList root(rootRaw);

    BROWSEINFOW info{};
    info.hwndOwner = Handle();
    info.pidlRoot = root.get();
    info.lpszTitle = TitleSelectDirectory.c_str();
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&start);
    // Null when the user cancels.
    const ItemIdList chosen(SHBrowseForFolderW(&info));
    if (!chosen) {
        TakeSelectedFolder(std::nullopt);
        return;
    }
    wchar_t path[MAX_PATH] = {};
    // SHGetPathFromIDListW fails for items that are not file-system folders, and the result is
    // then nullopt.
    TakeSelectedFolder(SHGetPathFromIDListW(chosen.get(), path) ? std::optional<std::wstring>(path) : std::nullopt);
}

void TForm_SettingsProgram::TakeSelectedFolder(const std::optional<std::wstring>& chosen) {
    // A cancel or an empty path leaves the edit as it was.
    if (!chosen || chosen->empty()) return;
    std::wstring path = *chosen;
    // "D:\Shots" becomes "D:\Shots\", while "C:\" is kept as it is.
    if (path.back() != L'\\') path += L'\\';
    SetWindowTextW(Edit_SavePath, path.c_str());
}
