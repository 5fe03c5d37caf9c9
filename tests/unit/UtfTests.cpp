#include <gtest/gtest.h>

#include "core/Utf.h"

using namespace kadrix;

namespace {

// For a readable failure: the code units in hex.
std::string Hex(std::u16string_view text) {
    std::string out;
    char unit[8];
    for (char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

}  // namespace

// Every sequence the language files, Settings.ini and upload replies may hold
// is decoded to what it means; each malformed one becomes one U+FFFD and
// never hides the character after it. An overlong form accepted would let
// "/" or "\" through as C0 AF; a surrogate or a value above U+10FFFF let
// through would make UTF-16 that no Windows text function reads back.
TEST(Utf, DecodesWellFormedUtf8AndReplacesEachMalformedSequence) {
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ASCII", "Kadrix 1.0", u"Kadrix 1.0"},
        {"two bytes", "\xD0\x9E\xD1\x88", u"\u041E\u0448"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes, a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"the lowest of each length", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10),
         std::u16string(u"\0\u0080\u0800\U00010000", 5)},
        {"overlong slash in two bytes", "\xC0\xAF" "A", u"\uFFFD\uFFFDA"},
        {"overlong slash in three bytes", "\xE0\x80\xAF" "A", u"\uFFFDA"},
        {"overlong in four bytes", "\xF0\x80\x80\xAF" "A", u"\uFFFDA"},
        {"high surrogate", "\xED\xA0\x80" "A", u"\uFFFDA"},
        {"low surrogate", "\xED\xBF\xBF" "A", u"\uFFFDA"},
        {"above U+10FFFF", "\xF4\x90\x80\x80" "A", u"\uFFFDA"},
        {"F5 and above never start a sequence", "\xF5\x80" "A", u"\uFFFD\uFFFDA"},
        {"a lone continuation byte", "\x80" "A", u"\uFFFDA"},
        {"FE and FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
        {"truncated at the end", "A\xE2\x82", u"A\uFFFD"},
        {"truncated before ASCII", "\xE2\x82" "A", u"\uFFFDA"},
        {"truncated before a good sequence", "\xF0\x9F\xD0\x9E", u"\uFFFD\u041E"},
    };
    for (const auto& c : cases) {
        const std::u16string decoded = Utf8ToUtf16(c.utf8);
        EXPECT_EQ(decoded, c.utf16) << c.what << ": got " << Hex(decoded);
    }
}

// What decides whether a file without a byte order mark is UTF-8 or ANSI.
TEST(Utf, ValidUtf8IsWhatDecodesWithoutReplacement) {
    struct Case { const char* what; std::string utf8; bool valid; };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "SavePath=C:\\", true},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"U+FFFD itself", "\xEF\xBF\xBD", true},
        {"cp1251 Cyrillic", "\xCF\xF0\xE8", false},
        {"cp1252 e acute", "caf\xE9", false},
        {"overlong", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated at the end", "A\xE2\x82", false},
        {"lone continuation", "\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.utf8), c.valid) << c.what;
    }
}

TEST(Utf, EncodesUtf16AndReplacesEachLoneSurrogate) {
    struct Case {
        const char* what;
        std::u16string utf16;
        std::string utf8;
    };
    const Case cases[] = {
        {"ASCII", u"Settings.ini", "Settings.ini"},
        {"Cyrillic", u"\u041E\u0448\u0438\u0431\u043A\u0430.", "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0."},
        {"a pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"a lone high surrogate before ASCII", u"\xD800" u"A", "\xEF\xBF\xBD" "A"},
        {"a lone high surrogate at the end", u"A\xDBFF", "A\xEF\xBF\xBD"},
        {"a lone low surrogate", u"\xDC00" u"A", "\xEF\xBF\xBD" "A"},
        {"a pair the wrong way round", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two high surrogates, then their low one", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.what;
}

// What one conversion writes, the other reads back unchanged.
TEST(Utf, WellFormedTextSurvivesTheRoundTrip) {
    std::u16string all;
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            all += static_cast<char16_t>(cp);
        } else {
            all += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            all += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}
