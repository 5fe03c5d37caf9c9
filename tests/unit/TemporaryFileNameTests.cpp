#include <gtest/gtest.h>

#include "core/TemporaryFileName.h"
#include "core/Utf.h"

using namespace kadrix;

// A save folder whose screenshot names just fit the path limit must take
// their temporaries too: the temporary name is never the longer one.
TEST(TemporaryFileName, IsNoLongerThanItsTarget) {
    struct Case { std::u16string target; uint64_t tag; const char* expected; };
    const Case cases[] = {
        {u"Settings.ini", 0x12345, ".~kx5q82.tmp"},
        {u"2026.12.10 12-25-09.jpg", 0xFFFFFFFFFFFFFFFF, ".~kxvvvvvvvv.tmp"},
        {u"2026.12.10 12-25-09.bmp", 0, ".~kx00000000.tmp"},
        {u"ab.c.ini!", 33, ".~kx1.tmp"},       // 9 characters: one digit
        {u"x", 7, ".~kx7.tmp"},                // shorter than any name we make: the shortest
        {u"Снимок экрана — очень длинное имя.jpg", 31, ".~kxv0000000.tmp"},
    };
    for (const auto& c : cases) {
        const std::u16string name = TemporaryFileName(c.target, c.tag);
        EXPECT_EQ(Utf16ToUtf8(name), c.expected) << Utf16ToUtf8(c.target);
        if (c.target.size() >= 9) {
            EXPECT_LE(name.size(), c.target.size()) << Utf16ToUtf8(c.target);
        }
        EXPECT_TRUE(IsTemporaryFileName(name)) << c.expected;
    }
}

TEST(TemporaryFileName, TagsGiveDistinctNames) {
    EXPECT_NE(TemporaryFileName(u"Settings.ini", 1), TemporaryFileName(u"Settings.ini", 2));
    EXPECT_NE(TemporaryFileName(u"2026.12.10 12-25-09.jpg", 1u << 30), TemporaryFileName(u"2026.12.10 12-25-09.jpg", 0));
}

// Anything but our own exact form is someone else's file and must never be
// taken for a leftover of ours.
TEST(TemporaryFileName, OtherNamesAreNotOurs) {
    const char16_t* names[] = {
        u"",
        u"Settings.ini",
        u".~kx.tmp",                                        // no tag
        u".~kx123456789.tmp",                               // nine digits
        u".~kx12w4.tmp",                                    // w is no base-32 digit
        u".~kx12A4.tmp",                                    // we write lower case
        u".~KX1234.tmp",
        u"~kx1234.tmp",                                     // no dot
        u".~kx1234.TMP",
        u".~kx1234.tmp.jpg",
        u".~kx1234",
        u".~kadrix-1812-01da2b3c4d5e6f70-Settings.ini.tmp",  // an older form
        u".~kx12 4.tmp",
    };
    for (const char16_t* name : names) {
        EXPECT_FALSE(IsTemporaryFileName(name)) << Utf16ToUtf8(name);
    }
}
