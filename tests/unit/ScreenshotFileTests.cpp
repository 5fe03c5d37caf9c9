/*
 * Tests for screenshot file names. DateTimeStamp formats a LocalDateTime as "year.month.day
 * hour-minute-second". ScreenshotFileName joins the save path, that stamp and an extension.
 * FreeScreenshotFileName asks a callback whether each candidate is taken, returns the first free
 * one, and throws Error after kMaxNamesPerSecond refusals.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/Utf.h"
#include "image/ScreenshotFile.h"

namespace kadrix {
namespace {

// Compared as UTF-8 so that a failure prints readably.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// The fields are year, month, day, hour, minute and second, as the stamps below show.
constexpr LocalDateTime kExample{2017, 2, 9, 15, 30, 45};

TEST(ScreenshotFile, StampIsZeroPaddedWithLiteralSeparators) {
    const std::pair<LocalDateTime, std::u16string> cases[] = {
        {kExample, u"2017.02.09 15-30-45"},
        {{2001, 1, 2, 3, 4, 5}, u"2001.01.02 03-04-05"},
        {{2099, 12, 31, 0, 0, 0}, u"2099.12.31 00-00-00"},
        {{987, 10, 11, 23, 59, 59}, u"0987.10.11 23-59-59"},
    };
    // The year is padded to four digits (987 becomes 0987), and every other field to two.
    for (const auto& [moment, stamp] : cases) EXPECT_EQ(U8(DateTimeStamp(moment)), U8(stamp));
}

// The save path is joined as it stands, with a separator added only when it
// lacks one; format 0 is JPEG and every other value BMP.
TEST(ScreenshotFile, NameJoinsPathStampAndExtension) {
    struct Case {
        std::u16string savePath;
        int format;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"C:\\Shots\\", 0, u"C:\\Shots\\2017.02.09 15-30-45.jpg"},
        {u"C:\\Shots", 0, u"C:\\Shots\\2017.02.09 15-30-45.jpg"},
        {u"Z:/tmp/shots/", 1, u"Z:/tmp/shots/2017.02.09 15-30-45.bmp"},
        {u"D:\\", 1, u"D:\\2017.02.09 15-30-45.bmp"},
        {u"D:\\", -1, u"D:\\2017.02.09 15-30-45.bmp"},
        {u"D:\\", 7, u"D:\\2017.02.09 15-30-45.bmp"},
        {u"", 0, u"2017.02.09 15-30-45.jpg"},
        {u"C:\\Снимки\\", 1, u"C:\\Снимки\\2017.02.09 15-30-45.bmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(ScreenshotFileName(c.savePath, kExample, c.format)), U8(c.expected))
            << U8(c.savePath) << ", format " << c.format;
    }
}

// The first name of each second stays as it always was; a taken name gets the
// first free number from 2 on, and no existing file is ever offered.
TEST(ScreenshotFile, ATakenNameGetsTheFirstFreeNumber) {
    struct Case {
        const char* name;
        std::u16string savePath;
        int format;
        std::set<std::u16string> taken;
        std::u16string expected;
    };
    const std::u16string shots = u"C:\\Shots\\2017.02.09 15-30-45";
    const Case cases[] = {
        {"free", u"C:\\Shots\\", 0, {}, shots + u".jpg"},
        {"taken once", u"C:\\Shots\\", 0, {shots + u".jpg"}, shots + u" (2).jpg"},
        {"taken twice", u"C:\\Shots\\", 1, {shots + u".bmp", shots + u" (2).bmp"}, shots + u" (3).bmp"},
        {"a gap is filled", u"C:\\Shots\\", 0, {shots + u".jpg", shots + u" (3).jpg"}, shots + u" (2).jpg"},
        {"only a numbered one taken", u"C:\\Shots\\", 0, {shots + u" (2).jpg"}, shots + u".jpg"},
        {"other format taken", u"C:\\Shots\\", 0, {shots + u".bmp"}, shots + u".jpg"},
        {"no separator", u"C:\\Shots", 0, {shots + u".jpg"}, shots + u" (2).jpg"},
    };
    for (const auto& c : cases) {
        std::vector<std::u16string> asked;
        // The callback records every candidate it is asked about and reports it taken only if it
        // is in the case's set.
        const auto name = FreeScreenshotFileName(c.savePath, kExample, c.format, [&](const std::u16string& path) {
            asked.push_back(path);
            return c.taken.count(path) > 0;
        });
        EXPECT_EQ(U8(name), U8(c.expected)) << c.name;
        // The name returned must be the last one asked about, so no name is handed out unchecked.
        EXPECT_EQ(asked.back(), name) << c.name << ": the name given was not the last one checked";
    }
}

TEST(ScreenshotFile, NamesRunOutWithAnError) {
    int asked = 0;
    try {
        // The callback always answers "taken", so every candidate is refused, and it counts the
        // questions.
        FreeScreenshotFileName(u"C:\\Shots\\", kExample, 0, [&](const std::u16string&) { return ++asked > 0; });
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message names the unnumbered candidate and counts the numbered ones, (2) to (9999),
        // which were tried after it.
        EXPECT_EQ(U8(e.Message()), U8(u"Cannot create file \"C:\\Shots\\2017.02.09 15-30-45.jpg\". "
                                      u"This name and 9998 numbered ones are all taken."));
    }
    // Together with the message, this ties kMaxNamesPerSecond to the plain name plus 9998 numbered
    // ones.
    EXPECT_EQ(asked, kMaxNamesPerSecond);
}

}  // namespace
}  // namespace kadrix
