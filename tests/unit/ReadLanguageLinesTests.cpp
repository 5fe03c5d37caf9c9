/*
 * Tests for TReadLanguageLines, which reads Settings.ini from the folder it is given, takes the
 * language file named under [Main] LanguageFile (Russian.ini when there is none), and answers each
 * lookup from that file in the Languages subfolder. All file access goes through the ReadFileFn
 * that FakeFiles supplies, which records every path asked for. The first test checks that
 * Settings.ini is read before the language file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/Error.h"
#include "localisation/ReadLanguageLines.h"

using namespace kadrix;

namespace {

// File names compare as Windows compares them: without regard to letter case.
char16_t Fold(char16_t c) {
    // Each case subtracts 32 to reach the upper-case letter: ASCII a–z, Latin-1 0xE0–0xFE without
    // 0xF7, the division sign, and Cyrillic 0x430–0x44F. For example, 0xE9 becomes 0xC9. Every
    // other character stays as it is.
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);  // Latin-1: é is É
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);            // Cyrillic
    return c;
}

// Comparing folded characters makes names that differ only in case one key of the map, so
// ENGLISH.INI finds English.ini.
struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
    }
};

struct FakeFiles {
    std::map<std::u16string, std::string, NameLess> files;
    std::vector<std::u16string> reads;
    ReadFileFn Reader() {
        return [this](const std::u16string& path) -> std::optional<std::string> {
            reads.push_back(path);
            // Throwing, rather than returning nothing, stands for a file that exists but cannot be
            // opened.
            if (path == u"C:\\K\\Languages\\Locked.ini") throw Error(u"Cannot open file");
            auto it = files.find(path);
            // An empty optional means the file is absent.
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
    }
};

}  // namespace

// Settings.ini is absent, so Russian.ini is read. The lookup also finds its section and key
// although their case differs from the file's.
TEST(ReadLanguageLines, DefaultsToRussianWithoutSettings) {
    FakeFiles fs;
    fs.files[u"C:\\K\\Languages\\Russian.ini"] = "\xEF\xBB\xBF[programalreadyrunning]\r\ncaption=\xD0\x9E\xD0\xB9\r\n";
    TReadLanguageLines reader(u"C:\\K\\", 1252, fs.Reader());
    EXPECT_EQ(reader.ReadLanguageLine(u"ProgramAlreadyRunning", u"Caption", u""), u"Ой");
    EXPECT_EQ(fs.reads, (std::vector<std::u16string>{u"C:\\K\\Settings.ini", u"C:\\K\\Languages\\Russian.ini"}));
}

// Whether a name is in UTF-8 with the mark, in the legacy code page, or in well-formed UTF-8
// without the mark, it reaches é.ini. A LanguageFile outside [Main] is ignored. A named file that
// is missing gives the lookup's default, not Russian.ini.
TEST(ReadLanguageLines, FollowsTheSettingsFile) {
    struct Case { const char* name; std::string settings; std::u16string expected; };
    const Case cases[] = {
        {"utf8 with mark", "\xEF\xBB\xBF[Main]\r\nLanguageFile=\xC3\xA9.ini\r\n", u"from é"},
        {"no mark: legacy code page", "[Main]\r\nLanguageFile=\xE9.ini\r\n", u"from é"},
        {"no mark, well-formed utf8: utf8", "[Main]\r\nLanguageFile=\xC3\xA9.ini\r\n", u"from é"},
        {"no section", "LanguageFile=English.ini\r\n", u"from russian"},
        {"missing file named", "[Main]\r\nLanguageFile=Nope.ini\r\n", u"default"},
        // The file system, not the reader, decides: on Windows another case
        // names the same file.
        {"other case, same file", "[Main]\r\nLanguageFile=ENGLISH.INI\r\n", u"from english"},
        {"other case of a non-ASCII name", "\xEF\xBB\xBF[Main]\r\nLanguageFile=\xC3\x89.ini\r\n", u"from é"},
        {"english", "[MAIN]\r\nlanguagefile = English.ini \r\n", u"from english"},
    };
    for (const auto& c : cases) {
        FakeFiles fs;
        fs.files[u"C:\\K\\Settings.ini"] = c.settings;
        fs.files[u"C:\\K\\Languages\\Russian.ini"] = "[S]\nK=from russian\n";
        fs.files[u"C:\\K\\Languages\\English.ini"] = "[S]\nK=from english\n";
        // The value has no mark, so it is decoded through code page 1252.
        fs.files[u"C:\\K\\Languages\\é.ini"] = "[S]\nK=from \xE9\n";  // legacy code page, no mark
        TReadLanguageLines reader(u"C:\\K\\", 1252, fs.Reader());
        EXPECT_EQ(reader.ReadLanguageLine(u"S", u"K", u"default"), c.expected) << c.name;
    }
}

// Quotes, a second "=" and </BR> stay in the value, and the spaces around it are trimmed. Lines
// starting with ";" are skipped. An entry above the first section cannot be reached with an empty
// section name.
TEST(ReadLanguageLines, ValuesAreLiteralAndMissingKeysGiveTheDefault) {
    FakeFiles fs;
    fs.files[u"C:\\K\\Languages\\Russian.ini"] =
        "Top=above\n[Upload]\nErrorUpload = Failed</BR>again = \"really\" \n;Caption=commented\nSuccessfulUpload=a</br>b\n";
    TReadLanguageLines reader(u"C:\\K\\", 1251, fs.Reader());
    EXPECT_EQ(reader.ReadLanguageLine(u"upload", u"errorupload", u""), u"Failed</BR>again = \"really\"");
    EXPECT_EQ(reader.ReadLanguageLine(u"Upload", u"SuccessfulUpload", u""), u"a</br>b");
    EXPECT_EQ(reader.ReadLanguageLine(u"Upload", u"Caption", u"d"), u"d");
    EXPECT_EQ(reader.ReadLanguageLine(u"", u"Top", u"d"), u"d");
    EXPECT_EQ(reader.ReadLanguageLine(u"Nope", u"Nope", u""), u"");
}

TEST(ReadLanguageLines, UnreadableFileRaises) {
    FakeFiles fs;
    fs.files[u"C:\\K\\Settings.ini"] = "[Main]\nLanguageFile=Locked.ini\n";
    // The reader's exception leaves the constructor, so the language file is read during
    // construction.
    EXPECT_THROW(TReadLanguageLines(u"C:\\K\\", 1252, fs.Reader()), Error);
}
