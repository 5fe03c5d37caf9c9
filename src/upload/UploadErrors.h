#pragma once
// Every error text of the upload exchange, in one place. They are shown to
// the user after the language file's ErrorUpload line, in the language of the
// upload they belong to.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "localisation/IniFile.h"

namespace kadrix {

// Fixed by the exchange's contract with the service, in every language.
inline constexpr std::u16string_view kConnectionClosedText = u"Connection Closed Gracefully.";

// The patterns of the texts below ("%s" for the values), from a language file;
// the program's own English ones where it lacks a key.
struct UploadErrorTexts {
    std::u16string ConnectTimeout, SendStalled, ReplyStalled, ReplyTooLarge, HeadersTooLong, InvalidHost;
    std::u16string EmptyReply, NotHttp, BadHeader, BadLength, BadChunk;
};
UploadErrorTexts ReadUploadErrorTexts(const IniFile& language);

// While one lives, the texts made on its thread follow its patterns; without
// one, the English ones. An upload runs its whole exchange on one thread, the
// worker's, so its errors come out in the language the worker was made with.
class UploadErrorLanguage {
public:
    explicit UploadErrorLanguage(const UploadErrorTexts& texts);
    ~UploadErrorLanguage();
    UploadErrorLanguage(const UploadErrorLanguage&) = delete;
    UploadErrorLanguage& operator=(const UploadErrorLanguage&) = delete;

private:
    const UploadErrorTexts* previous_;
};

// "Socket Error # %d\r\n%s": the system's error number and its description.
std::u16string SocketErrorText(int code, std::u16string_view description);

std::u16string ConnectTimeoutText(std::u16string_view hostAndPort, std::chrono::milliseconds timeout);
std::u16string ReplyStalledText(std::chrono::milliseconds timeout);
std::u16string ReplyTooSlowText(std::chrono::milliseconds whole);
std::u16string SendStalledText(std::chrono::milliseconds timeout);
std::u16string ReplyTooLargeText(std::size_t cap);
std::u16string HeadersTooLongText(std::size_t cap);
std::u16string InvalidHostText(std::u16string_view value);
std::u16string EmptyReplyText();
std::u16string NotHttpText();
std::u16string BadHeaderText();
std::u16string BadLengthText();
std::u16string BadChunkText();

// Neither names nor shows the key: it is written nowhere but Settings.ini.
inline constexpr std::u16string_view kKeyCharactersText =
    u"The upload key set in Settings.ini (Key under [Upload]) holds spaces or characters that cannot be sent.";
std::u16string KeyNeedsHttpsText(std::u16string_view hostAndPort);
std::u16string HttpsRedirectText(std::u16string_view hostAndPort);
std::u16string TlsUnavailableText();

// Where a failed upload's screenshot was kept, or why it could not be.
std::u16string KeptText(std::u16string_view path);
std::u16string KeepFailedText(std::u16string_view path, std::u16string_view error);

}  // namespace kadrix
