#pragma once
// Points this process's HKEY_CURRENT_USER at a fresh key of the test's own
// while it lives, so that a test can shape the Run key, or take it away,
// without touching the user settings of the prefix it runs in.
#include <windows.h>

#include <optional>
#include <string>

namespace testsupport {

inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class PrivateCurrentUser {
public:
    explicit PrivateCurrentUser(bool withRunKey = true) {
        static int counter = 0;
        path_ = L"Software\\KadrixTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        if (withRunKey) {
            HKEY run = nullptr;
            RegCreateKeyExW(key_, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr);
            RegCloseKey(run);
        }
        RegOverridePredefKey(HKEY_CURRENT_USER, key_);
    }
    ~PrivateCurrentUser() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    PrivateCurrentUser(const PrivateCurrentUser&) = delete;
    PrivateCurrentUser& operator=(const PrivateCurrentUser&) = delete;

    // The data of a string value under the Run key; none when it is not there.
    static std::optional<std::wstring> RunValue(const wchar_t* name) {
        wchar_t data[1024] = {};
        DWORD size = sizeof data;
        if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(data);
    }
    static void SetRunValue(const wchar_t* name, const std::wstring& data) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name, REG_SZ, data.c_str(),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }

private:
    std::wstring path_;
    HKEY key_ = nullptr;
};

}  // namespace testsupport
