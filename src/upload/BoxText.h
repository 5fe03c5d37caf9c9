#pragma once
// What a message box can show of a text from outside: a service's status
// line or reason can be any length, and a box sizes itself to its longest
// line (a 60 KB status line made a box 7,248 px wide). The whole text stays
// with the box for Ctrl+C.
#include <cstddef>
#include <string>
#include <string_view>

namespace kadrix {

inline constexpr std::size_t kBoxTextLength = 400;  // code units shown at most
inline constexpr std::size_t kBoxLineLength = 80;   // longest run without a space

// The text cut after kBoxTextLength code units (ending in "…"), with a line
// break put into every run of more than kBoxLineLength characters without
// white space. A text already short and broken comes back unchanged; a
// surrogate pair is never split.
std::u16string ShortForBox(std::u16string_view text);

}  // namespace kadrix
