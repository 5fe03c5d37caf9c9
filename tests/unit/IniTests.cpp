/*
 * These tests check the text layer under the localisation files. DecodeText turns raw file bytes
 * into UTF-16: a byte order mark decides the encoding when there is one, otherwise the given
 * NoBomEncoding does, using the given code page as the legacy choice. DecodeCodePage maps single
 * bytes through a code page. IniFile::Parse reads the text into sections whose names and keys
 * match regardless of letter case, ReadString looks values up, WriteString changes or appends
 * them, and Serialize writes the file back. ReplaceLineBreakMarkup turns line-break markup in
 * translated strings into CRLF.
 */
#include <gtest/gtest.h>

#include "core/Utf.h"
#include "localisation/IniFile.h"
#include "localisation/LineBreakMarkup.h"
#include "localisation/TextDecoding.h"

using namespace kadrix;

TEST(TextDecoding, ByteOrderMarkDecidesTheEncoding) {
    struct Case { const char* name; std::string bytes; NoBomEncoding noBom; std::u16string expected; };
    // Malformed UTF-8, lone UTF-16 bytes and unpaired surrogates each become U+FFFD and decoding
    // carries on; a BOM alone gives empty text, and a BOM still wins over the noBom choice even
    // when the bytes after it are invalid in that encoding.
    const Case cases[] = {
        {"utf8 bom", "\xEF\xBB\xBF\xD0\xAF=1", NoBomEncoding::LegacyCodePage, u"Я=1"},
        {"utf16le bom", std::string("\xFF\xFE\x2F\x04=\0", 6), NoBomEncoding::Utf8, u"Я="},
        {"utf16be bom", std::string("\xFE\xFF\x04\x2F\0=", 6), NoBomEncoding::Utf8, u"Я="},
        {"no bom, utf8 wanted", "\xD0\xAF", NoBomEncoding::Utf8, u"Я"},
        {"no bom, code page 1251", "\xDF", NoBomEncoding::LegacyCodePage, u"Я"},
        {"lone utf16 byte", std::string("\xFF\xFE" "A\0B", 5), NoBomEncoding::Utf8, u"A\xFFFD"},
        {"utf16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), NoBomEncoding::Utf8, u"\U0001F600"},
        {"unpaired utf16 surrogates", std::string("\xFF\xFE\x00\xDD" "a\0" "\x3D\xD8", 8), NoBomEncoding::Utf8,
         u"\xFFFD" u"a\xFFFD"},
        {"utf16be high surrogate before a letter", std::string("\xFE\xFF\xD8\x3D\0a", 6), NoBomEncoding::Utf8,
         u"\xFFFD" u"a"},
        {"invalid utf8", "a\xC3(\xF8\xE2\x82", NoBomEncoding::Utf8, u"a\xFFFD(\xFFFD\xFFFD"},
        {"overlong and surrogate utf8", "\xC0\xAF\xED\xA0\x80", NoBomEncoding::Utf8, u"\xFFFD\xFFFD\xFFFD"},
        {"four-byte utf8", "\xF0\x9F\x98\x80", NoBomEncoding::Utf8, u"\U0001F600"},
        {"bom alone", "\xEF\xBB\xBF", NoBomEncoding::Utf8, u""},
        {"no bom, well-formed utf8 stays utf8", "\xD0\xAF", NoBomEncoding::Utf8ElseLegacyCodePage, u"Я"},
        {"no bom, ansi bytes read in the code page", "C:\\\xCF\xF0\xE8\xE2\xE5\xF2\\",
         NoBomEncoding::Utf8ElseLegacyCodePage, u"C:\\Привет\\"},
        // One stray byte makes the whole file ANSI: a file is in one encoding.
        {"no bom, utf8 letters beside an ansi byte", "\xD0\xAF=\xDF", NoBomEncoding::Utf8ElseLegacyCodePage,
         u"РЇ=Я"},
        {"a bom still decides", "\xEF\xBB\xBF\xDF", NoBomEncoding::Utf8ElseLegacyCodePage, u"\xFFFD"},
    };
    for (const auto& c : cases) {
        // The third argument is the code page used both for LegacyCodePage and for the fallback of
        // Utf8ElseLegacyCodePage.
        EXPECT_EQ(DecodeText(c.bytes, c.noBom, 1251), c.expected) << c.name;
    }
}

TEST(TextDecoding, LegacyCodePages) {
    EXPECT_EQ(DecodeCodePage("\xE9\x80", 1252), u"é€");
    EXPECT_EQ(DecodeCodePage("\xE9", 1251), u"й");
    EXPECT_EQ(DecodeCodePage("\xE9", 1253), u"ι");
    // Unknown code pages fall back to 1252; undefined bytes keep their value.
    EXPECT_EQ(DecodeCodePage("\xE9\x81", 932), u"é\x81");
}

TEST(IniFile, ReadsSectionsKeysAndValues) {
    // Parse trims spaces and tabs around headers, keys and values, accepts CRLF, LF and bare CR
    // line ends, and splits at the first '=', so the value keeps later '=' signs and its quotes.
    const auto ini = IniFile::Parse(
        u"orphan=before any section\r\n"
        u"  [ Main ]  \r\n"
        u"; a comment=1\n"
        u"\tKey = value with = sign \r"
        u"Quoted=\"kept\"\n"
        u"noequals\r\n"
        u"[ProgramSettings->ParametersProgram]\n"
        u"Caption=Tab\n"
        u"[main]\n"
        u"key=second occurrence\n"
        u"Late=merged\n");
    // [Main] and [main] merge into one section; the first key=value is kept over the later one,
    // while a new key such as Late joins the merged section.
    EXPECT_EQ(ini.ReadString(u"MAIN", u"key", u"?"), u"value with = sign");
    EXPECT_EQ(ini.ReadString(u"Main", u"Quoted", u"?"), u"\"kept\"");
    EXPECT_EQ(ini.ReadString(u"main", u"late", u"?"), u"merged");
    EXPECT_EQ(ini.ReadString(u"programsettings->parametersprogram", u"CAPTION", u"?"), u"Tab");
    // Lines before any section header, lines without '=' and lines starting with ';' give no keys,
    // so each of these lookups falls back to its default.
    EXPECT_EQ(ini.ReadString(u"Main", u"orphan", u"default"), u"default");
    EXPECT_EQ(ini.ReadString(u"Main", u"noequals", u"default"), u"default");
    EXPECT_EQ(ini.ReadString(u"Main", u"; a comment", u"default"), u"default");
    EXPECT_EQ(ini.ReadString(u"Missing", u"key", u"default"), u"default");
    // Two sections remain because the second [main] merged into the first rather than adding a
    // section.
    ASSERT_EQ(ini.Sections().size(), 2u);
}

TEST(IniFile, CaseInsensitiveBeyondAscii) {
    // Case folding covers Cyrillic and accented Latin letters, not only ASCII.
    const auto ini = IniFile::Parse(u"[Раздел]\nКлюч=1\n[ÉTÉ]\nŁÓDŹ=2\n");
    EXPECT_EQ(ini.ReadString(u"раздел", u"КЛЮЧ", u""), u"1");
    EXPECT_EQ(ini.ReadString(u"été", u"łódź", u""), u"2");
    // Strings of different length never compare equal, even when one is a prefix of the other.
    EXPECT_FALSE(EqualsIgnoreCase(u"Kadrix", u"Kadrixx"));
    EXPECT_FALSE(EqualsIgnoreCase(u"a", u"b"));
}

TEST(IniFile, BrokenInputNeverFails) {
    const std::u16string megabyteLine(1 << 20, u'x');
    // The value is a full 1 MiB long, and a last line without a line end is still read.
    const auto big = IniFile::Parse(u"[S]\nk=" + megabyteLine + u"\n" + megabyteLine);
    EXPECT_EQ(big.ReadString(u"S", u"k", u"").size(), megabyteLine.size());
    EXPECT_TRUE(IniFile::Parse(u"no sections at all\nk=v\n").Sections().empty());
    EXPECT_TRUE(IniFile::Parse(u"").Sections().empty());
    // The view spans 16 units and so takes in the literal's trailing NULs; unclosed headers and
    // NUL characters are passed over without an error.
    const auto odd = IniFile::Parse(std::u16string_view(u"[\n]\n[]\n=\n[x\n\0\0\0", 16));
    // The "[]" header and the "=" line give an empty section name and an empty key, so the lookup
    // finds an empty value rather than the default "?".
    EXPECT_EQ(odd.ReadString(u"", u"", u"?"), u"");
}

// A file of nothing but section headers is the worst case of the section
// lookup; it must read in one pass and still merge headers that differ only
// in case.
TEST(IniFile, HundredsOfThousandsOfSectionsKeepTheirOrderAndMerge) {
    constexpr int kSections = 200000;
    std::u16string text;
    for (int i = 0; i < kSections; ++i) {
        const auto n = Utf8ToUtf16(std::to_string(i));
        text += u"[Раздел" + n + u"]\r\nk=" + n + u"\r\n";
    }
    // This header differs from the first only in case, so it joins section 0: its k is ignored and
    // late is added.
    text += u"[РАЗДЕЛ0]\r\nk=again\r\nlate=merged\r\n";
    auto ini = IniFile::Parse(text);
    ASSERT_EQ(ini.Sections().size(), static_cast<size_t>(kSections));
    EXPECT_EQ(ini.Sections()[12345].Name, u"Раздел12345");
    EXPECT_EQ(ini.ReadString(u"раздел0", u"K", u"?"), u"0");
    EXPECT_EQ(ini.ReadString(u"раздел0", u"late", u"?"), u"merged");
    EXPECT_EQ(ini.ReadString(u"раздел199999", u"k", u"?"), u"199999");
    // WriteString replaces an existing value in place; "New" is appended as the last section, and
    // "NEW" writes into that same section, which ends up with two lines.
    ini.WriteString(u"раздел7", u"k", u"seven");
    ini.WriteString(u"New", u"k", u"appended");
    ini.WriteString(u"NEW", u"j", u"same section");
    EXPECT_EQ(ini.ReadString(u"Раздел7", u"k", u"?"), u"seven");
    ASSERT_EQ(ini.Sections().size(), static_cast<size_t>(kSections) + 1);
    EXPECT_EQ(ini.Sections().back().Lines.size(), 2u);
}

TEST(IniFile, RewriteKeepsUnknownEntriesAndDropsComments) {
    auto ini = IniFile::Parse(
        u"; header comment\r\n"
        u"[Main]\r\n"
        u"AutoRun=1\r\n"
        u"\r\n"
        u"free text line\r\n"
        u"[Custom]\r\n"
        u"Mine = kept \r\n");
    // Serialize keeps the first spelling of section and key names, drops comment and blank lines
    // but keeps the free text line, adds new keys after a section's existing lines, trims keys and
    // values, and ends every line with CRLF and every section with a blank line.
    ini.WriteString(u"main", u"autorun", u"0");
    ini.WriteString(u"Main", u"ShowHint", u"1");
    ini.WriteString(u"Screenshot", u"SavePath", u"C:\\");
    EXPECT_EQ(ini.Serialize(),
              u"[Main]\r\nAutoRun=0\r\nfree text line\r\nShowHint=1\r\n\r\n"
              u"[Custom]\r\nMine=kept\r\n\r\n"
              u"[Screenshot]\r\nSavePath=C:\\\r\n\r\n");
}

TEST(LineBreakMarkup, AnyLetterCase) {
    // Only the exact tag </br>, in any letter case, becomes CRLF; <br>, a tag missing its closing
    // '>' and one with a space inside are left as written.
    EXPECT_EQ(ReplaceLineBreakMarkup(u"a</br>b</BR>c</Br>"), u"a\r\nb\r\nc\r\n");
    EXPECT_EQ(ReplaceLineBreakMarkup(u"<br> </br </ br>"), u"<br> </br </ br>");
    EXPECT_EQ(ReplaceLineBreakMarkup(u"</br"), u"</br");
}
