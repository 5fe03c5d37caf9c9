/*
 * Converts between UTF-8 and UTF-16. DecodeAt reads one UTF-8 sequence at a time and is shared by
 * IsValidUtf8 and Utf8ToUtf16, so a sequence that one rejects is one the other replaces with
 * U+FFFD.
 */
#include "core/Utf.h"

namespace kadrix {

namespace {
constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // A code point above U+FFFF becomes a surrogate pair: U+1F600 leaves 0xF600, giving D83D
        // and then DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// One step of decoding at in[i]: a well-formed sequence's code point and
// length, or, for an ill-formed one, how many bytes the replacement character
// stands for (the lead byte and the continuation bytes that fitted it).
struct Step {
    size_t length;
    bool valid;
    char32_t codePoint;
};

Step DecodeAt(std::string_view in, size_t i) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) return {1, true, b0};
    size_t length;
    char32_t cp;
    char32_t minimum;
    // C0 and C1 can only start overlong forms, and F5 and above only values past U+10FFFF, so
    // those bytes count as ill-formed on their own.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2; cp = b0 & 0x1F; minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3; cp = b0 & 0x0F; minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4; cp = b0 & 0x07; minimum = 0x10000;
    } else {
        return {1, false, 0};
    }
    for (size_t taken = 1; taken < length; ++taken) {
        if (i + taken >= in.size()) return {taken, false, 0};
        const auto b = static_cast<unsigned char>(in[i + taken]);
        // A byte that does not continue the sequence is not consumed, so it begins the next step:
        // "\xE2\x82A" gives U+FFFD followed by "A".
        if ((b & 0xC0) != 0x80) return {taken, false, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    // An overlong form such as E0 80 80 decodes to 0, below 0x800, and its three bytes become a
    // single replacement.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {length, false, 0};
    return {length, true, cp};
}

}  // namespace

bool IsValidUtf8(std::string_view in) {
    for (size_t i = 0; i < in.size();) {
        const Step step = DecodeAt(in, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    // A UTF-8 input never gives more UTF-16 units than it has bytes.
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const Step step = DecodeAt(in, i);
        if (step.valid) {
            AppendCodePoint(out, step.codePoint);
        } else {
            out += kReplacement;
        }
        i += step.length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        // A high surrogate followed by a low one makes one code point; any surrogate on its own
        // becomes U+FFFD and is written as three bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string AsciiToUtf16(std::string_view ascii) {
    // Each byte becomes one UTF-16 unit without any decoding, which is right for ASCII only.
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace kadrix
