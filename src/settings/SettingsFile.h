#pragma once
// The eleven settings as Settings.ini holds them: their defaults, how a value
// in the file is read, and the order in which they are written back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "localisation/IniFile.h"

namespace kadrix {

inline constexpr int32_t kModifierAlt = 1;
inline constexpr int32_t kModifierCtrl = 2;
inline constexpr int32_t kModifierShift = 4;

struct SettingsValues {
    bool AutoRun = false;
    bool ShowHint = true;
    bool ShowLine = true;
    bool ShowSize = true;
    int32_t HotKey1 = kModifierCtrl;   // always 1, 2 or 4
    char16_t HotKey2 = u'P';           // the one character of the hot-key edit
    std::u16string LanguageFile = u"Russian.ini";
    std::u16string SavePath;
    bool SaveInFile = true;
    bool UploadOnServer = true;
    int32_t FormatSaveInFile = 0;      // 0 JPEG, 1 BMP, -1 none selected
};

// The keys a screenshot hot key may use: the upper-case letters A to Z and
// the digits 0 to 9, whose virtual-key codes are their character codes. Any
// other code would register a key the settings window cannot show (97 is
// Numpad 1, not "a") or no key at all (0).
bool IsHotKeyKey(int32_t code);

// What reading Settings.ini replaced that the user should be told about.
struct SettingsReadNotes {
    // The HotKey2 value as the file holds it, when it names no key a hot key
    // can use: the default key took its place.
    std::optional<std::u16string> RejectedHotKey2;
};

// Decimal with an optional sign, or hexadecimal after "0x" or "$" (up to eight
// digits, read as the 32-bit pattern). Anything else, overflow included, is no integer.
std::optional<int32_t> ParseInteger(std::u16string_view text);

// Reads the settings from a parsed Settings.ini, with the defaults for missing
// or malformed values. An empty SavePath is replaced by exeDir, in the result
// and in the file content, which the caller then writes back. A HotKey2 that
// names no usable key (IsHotKeyKey of its low 16 bits) gives the default and
// is noted in notes, when given.
SettingsValues ReadSettings(IniFile& file, std::u16string_view exeDir, SettingsReadNotes* notes = nullptr);

// What start-up and each closing of the settings window do with the autorun entry.
enum class AutoRunAction { Write, Remove, Leave };

// settingsRead: Settings.ini could be read at start-up. When it could not, the
// check box holds the default, not the user's choice, and the entry stays as
// it is until the user has set the box otherwise than start-up left it
// (setSinceLoad, which stays true from then on); autoRunNow is the box.
AutoRunAction ChooseAutoRunAction(bool settingsRead, bool setSinceLoad, bool autoRunNow);

// Stores the values into the file content in the order of a new file.
void WriteSettings(IniFile& file, const SettingsValues& values);

// The bytes of Settings.ini for the content: UTF-8 with byte order mark, CR LF.
std::string SettingsFileBytes(const IniFile& file);

// Parses the bytes of Settings.ini: byte order mark; else UTF-8 when the bytes
// are well-formed UTF-8, and the ANSI code page codePage when they are not.
IniFile ParseSettingsFile(std::string_view bytes, unsigned codePage);

}  // namespace kadrix
