/*
 * Shortens a text for a message box in two steps: it first cuts it to kBoxTextLength code units,
 * never between a surrogate pair, then breaks long runs without white space. For example, 200
 * letters with no space come out as lines of 80, 80 and 40.
 */
#include "upload/BoxText.h"

namespace kadrix {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

std::u16string ShortForBox(std::u16string_view text) {
    bool cut = false;
    if (text.size() > kBoxTextLength) {
        std::size_t keep = kBoxTextLength;
        // If the last kept unit is a high surrogate, it goes too, so that 399 units stay and no
        // half pair is left.
        if (IsHighSurrogate(text[keep - 1])) --keep;
        text = text.substr(0, keep);
        cut = true;
    }
    std::u16string shown;
    shown.reserve(text.size() + text.size() / kBoxLineLength * 2 + 1);
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsBlank(c)) {
            run = 0;
        } else if (run >= kBoxLineLength && !(i > 0 && IsHighSurrogate(text[i - 1]))) {
            shown += u"\r\n";
            run = 0;
        }
        shown += c;
        if (!IsBlank(c)) ++run;
    }
    if (cut) shown += u'\u2026';
    return shown;
}

}  // namespace kadrix
