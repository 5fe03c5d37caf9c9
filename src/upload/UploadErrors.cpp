/*
 * Turns each upload failure into text for the user. Patterns come from UploadErrorTexts, chosen
 * per thread through UploadErrorLanguage, and FormatText fills in values rendered here as seconds,
 * sizes or plain numbers. The reply-too-slow, key, HTTPS, TLS and saved-screenshot texts use fixed
 * English patterns written in this file, so they do not follow the thread's language.
 */
#include "upload/UploadErrors.h"

#include <string>

#include "core/Error.h"
#include "core/Utf.h"
#include "localisation/InterfaceTexts.h"

namespace kadrix {

namespace {

// Only UploadErrorLanguage sets this, and each thread has its own pointer, so one worker's
// language does not reach another thread's texts.
thread_local const UploadErrorTexts* threadTexts = nullptr;

const UploadErrorTexts& Texts() {
    // Built once, on first use, from an empty language file, so every pattern is the English
    // fallback.
    static const UploadErrorTexts english = ReadUploadErrorTexts(IniFile{});
    return threadTexts ? *threadTexts : english;
}

std::u16string Number(long long n) { return AsciiToUtf16(std::to_string(n)); }

// In seconds, the unit the patterns name; the shortened bounds of tests
// come out as fractions ("0.25").
std::u16string Seconds(std::chrono::milliseconds d) {
    // Whole seconds first, then the remainder with its trailing zeros cut: 250 ms gives "0" and
    // "250" trimmed to "25", so "0.25"; 60000 ms gives just "60".
    const long long ms = d.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 and dropping the leading 1 keeps the remainder's leading zeros: 1050 ms
        // leaves 50, "1050" becomes "050", trimmed to "05", so "1.05".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return AsciiToUtf16(text);
}

// Uses the largest unit that divides exactly: 1048576 gives "1 MiB", 65536 gives "64 KiB", 1500
// stays "1500 bytes". Zero gives "0 bytes" because both unit checks need n > 0.
std::u16string SizeText(std::size_t bytes) {
    const auto n = static_cast<long long>(bytes);
    if (n > 0 && n % (1 << 20) == 0) return Number(n >> 20) + u" MiB";
    if (n > 0 && n % 1024 == 0) return Number(n >> 10) + u" KiB";
    return Number(n) + u" bytes";
}

}  // namespace

UploadErrorTexts ReadUploadErrorTexts(const IniFile& language) {
    const auto read = [&](InterfaceText text) { return ReadMessageText(language, text); };
    using T = InterfaceText;
    return {read(T::UploadErrors_ConnectTimeout), read(T::UploadErrors_SendStalled),
            read(T::UploadErrors_ReplyStalled),   read(T::UploadErrors_ReplyTooLarge),
            read(T::UploadErrors_HeadersTooLong), read(T::UploadErrors_InvalidHost),
            read(T::UploadErrors_EmptyReply),     read(T::UploadErrors_NotHttp),
            read(T::UploadErrors_BadHeader),      read(T::UploadErrors_BadLength),
            read(T::UploadErrors_BadChunk)};
}

// Saves the pointer it replaces and restores it on destruction, so nested guards on one thread
// unwind in order. Only the address of texts is kept, so texts must outlive the guard.
UploadErrorLanguage::UploadErrorLanguage(const UploadErrorTexts& texts) : previous_(threadTexts) {
    threadTexts = &texts;
}

UploadErrorLanguage::~UploadErrorLanguage() { threadTexts = previous_; }

std::u16string SocketErrorText(int code, std::u16string_view description) {
    return u"Socket Error # " + Number(code) + u"\r\n" + std::u16string(description);
}

std::u16string ConnectTimeoutText(std::u16string_view hostAndPort, std::chrono::milliseconds timeout) {
    return FormatText(Texts().ConnectTimeout, {hostAndPort, Seconds(timeout)});
}

std::u16string ReplyStalledText(std::chrono::milliseconds timeout) {
    return FormatText(Texts().ReplyStalled, {Seconds(timeout)});
}

std::u16string ReplyTooSlowText(std::chrono::milliseconds whole) {
    return FormatText(u"The upload service's reply did not end within %s seconds of sending the screenshot.",
                      {Seconds(whole)});
}

std::u16string SendStalledText(std::chrono::milliseconds timeout) {
    return FormatText(Texts().SendStalled, {Seconds(timeout)});
}

std::u16string ReplyTooLargeText(std::size_t cap) { return FormatText(Texts().ReplyTooLarge, {SizeText(cap)}); }

std::u16string HeadersTooLongText(std::size_t cap) { return FormatText(Texts().HeadersTooLong, {SizeText(cap)}); }

std::u16string InvalidHostText(std::u16string_view value) { return FormatText(Texts().InvalidHost, {value}); }

std::u16string EmptyReplyText() { return Texts().EmptyReply; }
std::u16string NotHttpText() { return Texts().NotHttp; }
std::u16string BadHeaderText() { return Texts().BadHeader; }
std::u16string BadLengthText() { return Texts().BadLength; }
std::u16string BadChunkText() { return Texts().BadChunk; }

std::u16string KeyNeedsHttpsText(std::u16string_view hostAndPort) {
    return FormatText(u"The upload key is sent only over HTTPS or to this computer, and %s is neither: "
                      u"write Host=https://%s under [Upload] in Settings.ini.",
                      {hostAndPort, hostAndPort});
}

std::u16string HttpsRedirectText(std::u16string_view hostAndPort) {
    return FormatText(u"The upload service answers over HTTPS: write Host=https://%s under [Upload] in Settings.ini.",
                      {hostAndPort});
}

std::u16string KeptText(std::u16string_view path) {
    return FormatText(u"The screenshot is saved in %s.", {path});
}

std::u16string KeepFailedText(std::u16string_view path, std::u16string_view error) {
    return FormatText(u"The screenshot could not be saved in %s either:\r\n%s", {path, error});
}

std::u16string TlsUnavailableText() { return u"Uploads over HTTPS are not available in this build."; }

}  // namespace kadrix
