/*
 * Builds and recognises the names of temporary files: a fixed prefix and suffix around base-32
 * digits taken from the tag's low bits, with no more digits than keep the name within the target
 * name's length.
 */
#include "core/TemporaryFileName.h"

#include <algorithm>

namespace kadrix {

namespace {

constexpr std::u16string_view kPrefix = u".~kx";
constexpr std::u16string_view kSuffix = u".tmp";
constexpr char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuv";
constexpr size_t kMaxTagDigits = 8;

bool IsTagDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'v'); }

}  // namespace

std::u16string TemporaryFileName(std::u16string_view targetName, uint64_t tag) {
    const size_t fixed = kPrefix.size() + kSuffix.size();
    // With "Settings.ini" (12 characters) there are 12 - 8 = 4 digits; a 5-character name still
    // gets 1, and a 30-character one is capped at 8.
    const size_t digits = std::clamp<size_t>(targetName.size() > fixed ? targetName.size() - fixed : 1, 1,
                                             kMaxTagDigits);
    std::u16string name(kPrefix);
    for (size_t i = 0; i < digits; ++i) {
        // Five bits per digit, least significant first.
        name += kDigits[tag & 31];
        tag >>= 5;
    }
    name += kSuffix;
    return name;
}

bool IsTemporaryFileName(std::u16string_view name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
        return false;
    }
    const std::u16string_view tag = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (tag.size() > kMaxTagDigits) return false;
    return std::all_of(tag.begin(), tag.end(), IsTagDigit);
}

}  // namespace kadrix
