/*
 * Tests for the settings layer. ParseSettingsFile decodes the bytes of Settings.ini, using the
 * given code page when there is no mark. ReadSettings fills SettingsValues from the parsed file
 * with defaults and clamping, and can record rejected values in SettingsReadNotes. WriteSettings
 * stores values back into the same file object, and SettingsFileBytes serialises it as UTF-8 with
 * the mark and CR LF line ends. Reading can itself change the file object, as the empty SavePath
 * case shows. ParseInteger and ChooseAutoRunAction are checked on their own.
 */
#include <gtest/gtest.h>

#include "core/Utf.h"
#include "settings/SettingsFile.h"

using namespace kadrix;

// A sign is allowed, and a number is decimal or hexadecimal after 0x, 0X or $. A decimal number
// must fit int32. Hex reads 32 bits as a two's-complement value, so $FFFFFFFF is -1, while
// $1FFFFFFFF is refused. An empty digit part, inner spaces, trailing letters and a character
// outside ASCII all give nothing.
TEST(ParseInteger, AcceptsDecimalAndHexadecimal) {
    struct Case { std::u16string text; std::optional<int32_t> expected; };
    const Case cases[] = {
        {u"81", 81}, {u"0x51", 81}, {u"0X51", 81}, {u"$51", 81}, {u"-5", -5}, {u"+7", 7},
        {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN}, {u"$FFFFFFFF", -1},
        {u"2147483648", std::nullopt}, {u"99999999999", std::nullopt}, {u"$1FFFFFFFF", std::nullopt},
        {u"", std::nullopt}, {u"-", std::nullopt}, {u"0x", std::nullopt}, {u"$", std::nullopt},
        {u"yes", std::nullopt}, {u"1 2", std::nullopt}, {u"12a", std::nullopt}, {u"0xG1", std::nullopt},
        {u"\x0661", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseInteger(c.text), c.expected) << Utf16ToUtf8(c.text);
    }
}

// Empty bytes stand for a missing file, and SavePath defaults to the folder passed to
// ReadSettings.
TEST(Settings, MissingFileGivesDefaultsAndStaysEmpty) {
    auto file = ParseSettingsFile("", 1252);
    const auto v = ReadSettings(file, u"C:\\Tools\\");
    EXPECT_FALSE(v.AutoRun);
    EXPECT_TRUE(v.ShowHint && v.ShowLine && v.ShowSize && v.SaveInFile && v.UploadOnServer);
    EXPECT_EQ(v.HotKey1, kModifierCtrl);
    EXPECT_EQ(v.HotKey2, u'P');
    EXPECT_EQ(v.LanguageFile, u"Russian.ini");
    EXPECT_EQ(v.SavePath, u"C:\\Tools\\");
    EXPECT_EQ(v.FormatSaveInFile, 0);
    // Reading adds nothing: the rewrite of a file that did not exist holds only the mark.
    EXPECT_EQ(SettingsFileBytes(file), "\xEF\xBB\xBF");
}

// Sections and keys are written in a fixed order, each section followed by a blank line. HotKey1=2
// is the Ctrl default, and HotKey2=80 is the character code of P.
TEST(Settings, FirstSaveWritesTheDocumentedFile) {
    auto file = ParseSettingsFile("", 1252);
    const auto v = ReadSettings(file, u"C:\\Tools\\");
    WriteSettings(file, v);
    EXPECT_EQ(SettingsFileBytes(file),
              "\xEF\xBB\xBF"
              "[Main]\r\nAutoRun=0\r\nShowHint=1\r\nShowLine=1\r\nShowSize=1\r\nHotKey1=2\r\nHotKey2=80\r\n"
              "LanguageFile=Russian.ini\r\n\r\n"
              "[Screenshot]\r\nSavePath=C:\\Tools\\\r\nSaveInFile=1\r\nUploadOnServer=1\r\nFormatSaveInFile=0\r\n\r\n");
}

// HotKey1 takes 1 as Alt and 4 as Shift, and falls back to Ctrl for 3. HotKey2 keeps only the low
// 16 bits, so 65617 (0x10051) gives 0x51, Q. A boolean is true for any non-zero number and keeps
// its default for text. FormatSaveInFile is clamped to -1..1 and is 0 for text. Section and key
// names match regardless of case.
TEST(Settings, ValuesFallBackAndClamp) {
    struct Case { const char* line; const char* section; std::function<bool(const SettingsValues&)> check; };
    const Case cases[] = {
        {"HotKey1=3", "Main", [](auto& v) { return v.HotKey1 == kModifierCtrl; }},
        {"HotKey1=1", "Main", [](auto& v) { return v.HotKey1 == kModifierAlt; }},
        {"HotKey1=$4", "Main", [](auto& v) { return v.HotKey1 == kModifierShift; }},
        {"HotKey2=0x51", "Main", [](auto& v) { return v.HotKey2 == u'Q'; }},
        {"HotKey2=81", "Main", [](auto& v) { return v.HotKey2 == u'Q'; }},
        {"HotKey2=65617", "Main", [](auto& v) { return v.HotKey2 == u'Q'; }},  // low 16 bits
        {"ShowHint=yes", "Main", [](auto& v) { return v.ShowHint; }},
        {"ShowHint=0", "Main", [](auto& v) { return !v.ShowHint; }},
        {"AutoRun=2", "Main", [](auto& v) { return v.AutoRun; }},
        {"AutoRun=0", "Main", [](auto& v) { return !v.AutoRun; }},
        {"FormatSaveInFile=7", "Screenshot", [](auto& v) { return v.FormatSaveInFile == 1; }},
        {"FormatSaveInFile=-5", "Screenshot", [](auto& v) { return v.FormatSaveInFile == -1; }},
        {"FormatSaveInFile=-1", "Screenshot", [](auto& v) { return v.FormatSaveInFile == -1; }},
        {"FormatSaveInFile=bmp", "Screenshot", [](auto& v) { return v.FormatSaveInFile == 0; }},
        {"SavePath=D:\\Shots", "Screenshot", [](auto& v) { return v.SavePath == u"D:\\Shots"; }},
        {"LanguageFile=English.ini", "Main", [](auto& v) { return v.LanguageFile == u"English.ini"; }},
        {"savepath=Й\\", "screenshot", [](auto& v) { return v.SavePath == u"Й\\"; }},
    };
    for (const auto& c : cases) {
        // Each case is a file holding one entry in its own section.
        auto file = ParseSettingsFile(std::string("[") + c.section + "]\r\n" + c.line + "\r\n", 1252);
        EXPECT_TRUE(c.check(ReadSettings(file, u"C:\\Exe\\"))) << c.line;
    }
}

// A hand-edited HotKey2 that names no letter or digit key gives Ctrl+P's P,
// and the value is noted so that the user hears of it; a usable one is taken
// without a note.
TEST(Settings, AHotKeyValueThatNamesNoUsableKeyFallsBackAndIsNoted) {
    // After the low 16 bits are taken, only the codes of A–Z (65–90) and 0–9 (48–57) are accepted.
    // Any other value gives P and is noted as the text found in the file.
    struct Case { const char* value; char16_t key; bool noted; };
    const Case cases[] = {
        {"81", u'Q', false}, {"0x5A", u'Z', false}, {"65", u'A', false}, {"48", u'0', false}, {"$39", u'9', false},
        {"65617", u'Q', false},  // the low 16 bits name Q
        {"65536", u'P', true},   // key 0
        {"1046", u'P', true},    // no key at all
        {"97", u'P', true},      // Numpad 1, not "a"
        {"64", u'P', true}, {"91", u'P', true}, {"47", u'P', true}, {"58", u'P', true}, {"-80", u'P', true},
        {"Q", u'P', true},       // a letter, not a code
        {"", u'P', true},
    };
    for (const auto& c : cases) {
        auto file = ParseSettingsFile(std::string("[Main]\r\nHotKey2=") + c.value + "\r\n", 1252);
        SettingsReadNotes notes;
        EXPECT_EQ(ReadSettings(file, u"C:\\Exe\\", &notes).HotKey2, c.key) << c.value;
        EXPECT_EQ(notes.RejectedHotKey2, c.noted ? std::optional(AsciiToUtf16(c.value)) : std::nullopt) << c.value;
    }
    // The file has [Main] but no HotKey2, which gives P with no note.
    auto missing = ParseSettingsFile("[Main]\r\nHotKey1=1\r\n", 1252);
    SettingsReadNotes notes;
    EXPECT_EQ(ReadSettings(missing, u"C:\\Exe\\", &notes).HotKey2, u'P');
    EXPECT_EQ(notes.RejectedHotKey2, std::nullopt) << "a missing key is the default, silently";
}

// A Settings.ini an editor saved in the ANSI code page without a mark keeps
// its letters, and the start-up rewrite stores them as UTF-8 with the mark,
// which reads back the same whatever the code page.
TEST(Settings, AFileWithoutMarkInTheAnsiCodePageKeepsItsLetters) {
    // Without a mark, the bytes are decoded with code page 1251.
    auto file = ParseSettingsFile("[Screenshot]\r\nSavePath=C:\\\xCF\xF0\xE8\xE2\xE5\xF2\\\r\n", 1251);
    EXPECT_EQ(ReadSettings(file, u"X\\").SavePath, u"C:\\Привет\\");
    const std::string rewritten = SettingsFileBytes(file);
    EXPECT_EQ(rewritten, "\xEF\xBB\xBF[Screenshot]\r\nSavePath=C:\\\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\\\r\n\r\n");
    // The rewritten file starts with the mark, so the code page passed in no longer changes how it
    // decodes.
    for (unsigned codePage : {1251u, 1252u}) {
        auto again = ParseSettingsFile(rewritten, codePage);
        EXPECT_EQ(ReadSettings(again, u"X\\").SavePath, u"C:\\Привет\\") << codePage;
    }
}

// Without Settings.ini read, the check box holds a default, not the user's
// choice: the autorun entry stays until the user sets the box otherwise.
TEST(Settings, TheAutorunEntryIsLeftAloneWhileTheSettingsCouldNotBeRead) {
    // Only when the settings were not read and the box was not set since loading is the entry left
    // alone; otherwise the box's current state chooses between Write and Remove.
    struct Case { bool read, setSinceLoad, now; AutoRunAction action; };
    const Case cases[] = {
        {true, false, false, AutoRunAction::Remove}, {true, false, true, AutoRunAction::Write},
        {true, true, false, AutoRunAction::Remove},  {true, true, true, AutoRunAction::Write},
        {false, false, false, AutoRunAction::Leave}, {false, false, true, AutoRunAction::Leave},
        {false, true, true, AutoRunAction::Write},   {false, true, false, AutoRunAction::Remove},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseAutoRunAction(c.read, c.setSinceLoad, c.now), c.action)
            << "read " << c.read << ", set since load " << c.setSinceLoad << ", now " << c.now;
    }
}

TEST(Settings, EmptySavePathIsReplacedInTheFileToo) {
    // ReadSettings writes the default path into the file object itself, so the bytes show it
    // without any WriteSettings call.
    auto file = ParseSettingsFile("[Screenshot]\r\nSavePath=\r\n", 1252);
    EXPECT_EQ(ReadSettings(file, u"C:\\Exe\\").SavePath, u"C:\\Exe\\");
    EXPECT_EQ(SettingsFileBytes(file), "\xEF\xBB\xBF[Screenshot]\r\nSavePath=C:\\Exe\\\r\n\r\n");
}

TEST(Settings, SaveKeepsForeignEntriesAndNormalisesTheRest) {
    // HotKey1=3 is rewritten as 2. Existing keys keep their order, with missing ones appended
    // after them. The foreign [Other] section keeps its place, and the missing [Screenshot]
    // section is appended. The comment line above the first section does not appear in the output.
    auto file = ParseSettingsFile(
        "; mine\r\n[Main]\r\nHotKey1=3\r\nExtra=keep me\r\n\r\n[Other]\r\nA=1\r\n", 1252);
    auto v = ReadSettings(file, u"C:\\Exe\\");
    WriteSettings(file, v);
    EXPECT_EQ(SettingsFileBytes(file),
              "\xEF\xBB\xBF"
              "[Main]\r\nHotKey1=2\r\nExtra=keep me\r\nAutoRun=0\r\nShowHint=1\r\nShowLine=1\r\nShowSize=1\r\n"
              "HotKey2=80\r\nLanguageFile=Russian.ini\r\n\r\n"
              "[Other]\r\nA=1\r\n\r\n"
              "[Screenshot]\r\nSavePath=C:\\Exe\\\r\nSaveInFile=1\r\nUploadOnServer=1\r\nFormatSaveInFile=0\r\n\r\n");
}

TEST(Settings, ReadsUtf16AndUtf8WithoutMark) {
    // UTF-16 LE with its mark and LF line ends. The length is passed explicitly because the bytes
    // contain zeros: 2 for the mark plus 17 characters of 2 bytes each, 36 in all.
    const std::string utf16le("\xFF\xFE[\0M\0a\0i\0n\0]\0\n\0S\0h\0o\0w\0L\0i\0n\0e\0=\0" "0\0", 36);
    auto a = ParseSettingsFile(utf16le, 1252);
    EXPECT_FALSE(ReadSettings(a, u"X\\").ShowLine);
    // No mark, but the bytes are well-formed UTF-8, so they are decoded as UTF-8 and not as code
    // page 1252.
    auto b = ParseSettingsFile("[Screenshot]\nSavePath=C:\\\xD0\xAF\\\n", 1252);
    EXPECT_EQ(ReadSettings(b, u"X\\").SavePath, u"C:\\Я\\");
}

TEST(Settings, AnUnpairedSurrogateReadsBackTheSameAfterSaving) {
    // UTF-16 Settings.ini whose LanguageFile holds a lone low surrogate: what
    // is read must be what the saved UTF-8 file gives back.
    const std::string bytes("\xFF\xFE[\0M\0a\0i\0n\0]\0\n\0L\0a\0n\0g\0u\0a\0g\0e\0F\0i\0l\0e\0=\0\x00\xDD" "a\0", 46);
    // The value holds the low surrogate 0xDD00 alone, followed by "a". The length 46 is 2 for the
    // mark plus 22 characters of 2 bytes each.
    auto file = ParseSettingsFile(bytes, 1252);
    const SettingsValues read = ReadSettings(file, u"X\\");
    // The lone surrogate becomes U+FFFD when read, the same value the UTF-8 file gives back after
    // saving.
    EXPECT_EQ(read.LanguageFile, u"\xFFFD" u"a");
    WriteSettings(file, read);
    auto saved = ParseSettingsFile(SettingsFileBytes(file), 1252);
    EXPECT_EQ(ReadSettings(saved, u"X\\").LanguageFile, read.LanguageFile);
}
