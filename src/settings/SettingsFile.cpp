/*
 * Converts between the content of Settings.ini and SettingsValues. ReadSettings takes each key
 * through ReadInteger or ReadBool, which fall back to a default when the key is missing or
 * unparsable, and then clamps or rejects out-of-range values. It may also change the content, by
 * filling an empty SavePath. WriteSettings puts every value back as text in a fixed order.
 * SettingsFileBytes and ParseSettingsFile turn that content into file bytes and back.
 */
#include "settings/SettingsFile.h"

#include "core/Utf.h"
#include "localisation/TextDecoding.h"

namespace kadrix {

namespace {

constexpr std::u16string_view kMain = u"Main";
constexpr std::u16string_view kScreenshot = u"Screenshot";

// Returns -1 for any character that is not a hex digit, which makes ParseInteger reject the whole
// text.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A missing key and an unparsable value both give the fallback.
int32_t ReadInteger(const IniFile& file, std::u16string_view section, std::u16string_view key, int32_t fallback) {
    const auto* value = file.Find(section, key);
    if (!value) return fallback;
    return ParseInteger(*value).value_or(fallback);
}

bool ReadBool(const IniFile& file, std::u16string_view section, std::u16string_view key, bool fallback) {
    // Any non-zero integer is true, so "2" and "-1" read as true. Text such as "yes" does not
    // parse and gives the fallback.
    return ReadInteger(file, section, key, fallback ? 1 : 0) != 0;
}

std::u16string Decimal(int32_t value) { return AsciiToUtf16(std::to_string(value)); }

}  // namespace

// The sign is taken before the hex prefix, so "-0x1" is accepted. A lone "+" or "$" leaves empty
// text and gives nullopt.
std::optional<int32_t> ParseInteger(std::u16string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    int64_t magnitude = 0;
    if (text.starts_with(u"$") || text.starts_with(u"0x") || text.starts_with(u"0X")) {
        text.remove_prefix(text[0] == u'$' ? 1 : 2);
        // At most eight hex digits keep the magnitude within 32 bits. For example, "$FFFFFFFF"
        // gives 4294967295, which becomes the pattern 0xFFFFFFFF and so returns -1.
        if (text.empty() || text.size() > 8) return std::nullopt;
        for (char16_t c : text) {
            const int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            magnitude = magnitude * 16 + digit;
        }
        auto pattern = static_cast<uint32_t>(magnitude);
        // Unsigned negation wraps modulo 2^32, so "-0x1" also yields 0xFFFFFFFF, which is -1, with
        // no signed overflow.
        if (negative) pattern = 0u - pattern;
        return static_cast<int32_t>(pattern);
    }
    // Ten digits at most fit int64 with room to spare. The range check then accepts "-2147483648"
    // and rejects "2147483648".
    if (text.empty() || text.size() > 10) return std::nullopt;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
    }
    if (negative) magnitude = -magnitude;
    if (magnitude < INT32_MIN || magnitude > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(magnitude);
}

bool IsHotKeyKey(int32_t code) { return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'); }

AutoRunAction ChooseAutoRunAction(bool settingsRead, bool setSinceLoad, bool autoRunNow) {
    // Once the settings were read, or the box was changed, the box decides between Write and
    // Remove. Otherwise the entry is left alone.
    if (!settingsRead && !setSinceLoad) return AutoRunAction::Leave;
    return autoRunNow ? AutoRunAction::Write : AutoRunAction::Remove;
}

SettingsValues ReadSettings(IniFile& file, std::u16string_view exeDir, SettingsReadNotes* notes) {
    SettingsValues v;
    v.AutoRun = ReadBool(file, kMain, u"AutoRun", false);
    v.ShowHint = ReadBool(file, kMain, u"ShowHint", true);
    v.ShowLine = ReadBool(file, kMain, u"ShowLine", true);
    v.ShowSize = ReadBool(file, kMain, u"ShowSize", true);
    const int32_t modifier = ReadInteger(file, kMain, u"HotKey1", kModifierCtrl);
    // Every value other than Alt (1) or Shift (4) becomes Ctrl, so 3 or 0 gives 2.
    v.HotKey1 = (modifier == kModifierAlt || modifier == kModifierShift) ? modifier : kModifierCtrl;
    if (const auto* key = file.Find(kMain, u"HotKey2")) {
        const auto code = ParseInteger(*key);
        // Only the low 16 bits count, so "0x10041" gives 0x41, 'A', and is accepted. "97" is
        // rejected and its raw text is noted. A missing key keeps the default with no note.
        if (code && IsHotKeyKey(*code & 0xFFFF)) {
            v.HotKey2 = static_cast<char16_t>(*code & 0xFFFF);
        } else if (notes) {
            notes->RejectedHotKey2 = *key;
        }
    }
    v.LanguageFile = file.ReadString(kMain, u"LanguageFile", u"Russian.ini");
    // The exeDir fallback covers a missing key. A key present but empty is handled below and also
    // written into the content, so the caller's save keeps it.
    v.SavePath = file.ReadString(kScreenshot, u"SavePath", exeDir);
    if (v.SavePath.empty()) {
        v.SavePath = exeDir;
        file.WriteString(kScreenshot, u"SavePath", exeDir);
    }
    v.SaveInFile = ReadBool(file, kScreenshot, u"SaveInFile", true);
    v.UploadOnServer = ReadBool(file, kScreenshot, u"UploadOnServer", true);
    const int32_t format = ReadInteger(file, kScreenshot, u"FormatSaveInFile", 0);
    // Clamps to -1..1, so 5 becomes 1 and -7 becomes -1.
    v.FormatSaveInFile = format < -1 ? -1 : (format > 1 ? 1 : format);
    return v;
}

void WriteSettings(IniFile& file, const SettingsValues& v) {
    auto flag = [](bool b) { return b ? u"1" : u"0"; };
    file.WriteString(kMain, u"AutoRun", flag(v.AutoRun));
    file.WriteString(kMain, u"ShowHint", flag(v.ShowHint));
    file.WriteString(kMain, u"ShowLine", flag(v.ShowLine));
    file.WriteString(kMain, u"ShowSize", flag(v.ShowSize));
    file.WriteString(kMain, u"HotKey1", Decimal(v.HotKey1));
    // The character is stored as its decimal code, 'P' as "80", which ParseInteger reads back in
    // ReadSettings.
    file.WriteString(kMain, u"HotKey2", Decimal(v.HotKey2));
    file.WriteString(kMain, u"LanguageFile", v.LanguageFile);
    file.WriteString(kScreenshot, u"SavePath", v.SavePath);
    file.WriteString(kScreenshot, u"SaveInFile", flag(v.SaveInFile));
    file.WriteString(kScreenshot, u"UploadOnServer", flag(v.UploadOnServer));
    file.WriteString(kScreenshot, u"FormatSaveInFile", Decimal(v.FormatSaveInFile));
}

std::string SettingsFileBytes(const IniFile& file) {
    return std::string(kUtf8Bom) + Utf16ToUtf8(file.Serialize());
}

IniFile ParseSettingsFile(std::string_view bytes, unsigned codePage) {
    // Bytes without a byte order mark are read as UTF-8 if they are well-formed UTF-8, and
    // otherwise in the code page codePage.
    return IniFile::Parse(DecodeText(bytes, NoBomEncoding::Utf8ElseLegacyCodePage, codePage));
}

}  // namespace kadrix
