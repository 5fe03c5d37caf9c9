// What a message box shows of a long text from outside.
#include <gtest/gtest.h>

#include <string>

#include "core/Utf.h"
#include "upload/BoxText.h"

using namespace kadrix;

TEST(BoxText, LongTextsAreCutAndLongRunsBroken) {
    const std::u16string run80(80, u'a');
    struct Case { const char* name; std::u16string text; std::u16string shown; };
    const Case cases[] = {
        {"short", u"HTTP/1.1 413 Request Entity Too Large", u"HTTP/1.1 413 Request Entity Too Large"},
        {"empty", u"", u""},
        {"a run of exactly the longest", u"x " + run80, u"x " + run80},
        {"a run one longer", u"x " + run80 + u"b", u"x " + run80 + u"\r\nb"},
        {"line breaks end a run", run80 + u"\r\n" + run80, run80 + u"\r\n" + run80},
        {"a long run twice broken", std::u16string(170, u'z'),
         std::u16string(80, u'z') + u"\r\n" + std::u16string(80, u'z') + u"\r\n" + std::u16string(10, u'z')},
        {"a surrogate pair is not split by a break", std::u16string(79, u'a') + u"\U0001F600" + u"b",
         std::u16string(79, u'a') + u"\U0001F600" + u"\r\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortForBox(c.text), c.shown) << c.name;

    // A 60 KB status line with spaces: cut, marked, and no line longer than the rest.
    std::u16string status = u"HTTP/1.1 400 ";
    while (status.size() < 60'000) status += u"word ";
    const std::u16string shown = ShortForBox(status);
    EXPECT_EQ(shown, status.substr(0, kBoxTextLength) + u"\u2026");

    // The cut never leaves half a surrogate pair.
    const std::u16string pairs = std::u16string(kBoxTextLength - 1, u' ') + u"\U0001F600\U0001F600";
    EXPECT_EQ(ShortForBox(pairs), std::u16string(kBoxTextLength - 1, u' ') + u"\u2026");
}
