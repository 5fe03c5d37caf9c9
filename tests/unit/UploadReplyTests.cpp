// What each kind of reply from the upload service becomes: an address, a
// refusal or a failure with its error text. The exchanges run against a real
// local service; broken framing is fed through a scripted connection.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "core/Error.h"
#include "core/Utf.h"
#include "localisation/IniFile.h"
#include "support/ScriptedConnection.h"
#include "support/UploadTestService.h"
#include "upload/Charset.h"
#include "upload/HttpReply.h"
#include "upload/ReplyText.h"
#include "upload/UploadErrors.h"
#include "upload/UploadExchange.h"

using namespace kadrix;
using K = UploadOutcome::Kind;
namespace answers = kadrix::test::answers;

namespace {

// Fixed local time handed to every upload in this file; its last field, 654, is the millisecond,
// as the request tests show when they add one to it.
const LocalTime kMoment{{2024, 5, 17, 9, 8, 7}, 654};
// The exchange only has to carry some bytes: nothing in these tests reads them as an image, so any
// short string will do.
const std::string kJpeg = "\xFF\xD8\xFF\xE0 not really a picture \xFF\xD9";
// The address the test service is told to answer with; the successful cases expect it back
// unchanged, widened to UTF-16.
const std::string kUrl = "http://127.0.0.1/shots/5f2b.jpg";
// Written as escaped bytes so the marker's UTF-8 form is fixed regardless of how the source is
// read; utf8Refusal below builds a whole refusal body from it.
constexpr std::string_view kRefusalUtf8 = "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0.";  // Ошибка.

// Tests wait a fraction of a second where the program waits a minute.
UploadLimits ShortLimits() { return {std::chrono::milliseconds(5000), std::chrono::milliseconds(300), 1 << 20}; }

}  // namespace

// Each case starts a fresh local service scripted with one answer, uploads once through real
// sockets and compares kind and text together. The service must record exactly one request, so no
// answer, a redirect included, may lead to a second request.
TEST(UploadExchange, EveryReplyOfTheServiceAndWhatItBecomes) {
    struct Case {
        const char* name;
        test::ServiceAnswer answer;
        UploadOutcome expected;
    };
    // A refusal body in UTF-8 bytes; sent without a charset it is decoded as ISO-8859-1, so the
    // marker is no longer recognised and the garbled text is taken as an address.
    const std::string utf8Refusal = std::string(kRefusalUtf8) + " Файл не JPEG";
    // Texts that quote limits follow ShortLimits: the 300 ms stall bound prints as 0.3 seconds and
    // the 1 << 20 byte cap as 1 MiB, with a body one byte over it. Redirects fail with their
    // status line rather than being followed; a move to HTTPS also carries HttpsRedirectText for
    // the host.
    const Case cases[] = {
        {"address", answers::Address(kUrl), {K::Address, AsciiToUtf16(kUrl)}},
        {"address with line break", answers::Address(kUrl + "\r\n"), {K::Address, AsciiToUtf16(kUrl + "\r\n")}},
        {"refusal in utf-8", answers::RefusalUtf8("Файл не JPEG"), {K::Refusal, u"Файл не JPEG"}},
        // Without a charset the bytes are ISO-8859-1: no marker, a garbled address.
        {"utf-8 bytes without charset", answers::WithoutCharset(utf8Refusal),
         {K::Address, Latin1ToUtf16(utf8Refusal)}},
        {"html with meta charset overriding the header",
         answers::Html("text/html; charset=utf-8",
                       "\xCE\xF8\xE8\xE1\xEA\xE0. \xCD\xE5\xF2 \xEC\xE5\xF1\xF2\xE0<meta charset=\"windows-1251\">"),
         {K::Refusal, u"Нет места<meta charset=\"windows-1251\">"}},
        {"302 is not followed", answers::Redirect("http://127.0.0.1:1/elsewhere"), {K::Failure, u"HTTP/1.1 302 Found"}},
        {"a move to https says what to write", answers::Redirect("HTTPS://127.0.0.1/sites/kadrix/upload_screenshot.php"),
         {K::Failure, u"HTTP/1.1 302 Found\r\n" + HttpsRedirectText(u"127.0.0.1")}},
        {"404", answers::NotFound(), {K::Failure, u"HTTP/1.1 404 Not Found"}},
        {"100 then 200", answers::ContinueThenAddress(kUrl), {K::Address, AsciiToUtf16(kUrl)}},
        {"chunked", answers::ChunkedAddress(kUrl, 7), {K::Address, AsciiToUtf16(kUrl)}},
        {"body to the close", answers::ToCloseAddress(kUrl), {K::Address, AsciiToUtf16(kUrl)}},
        {"close before the reply ends", answers::ClosesEarly(kUrl), {K::Failure, u"Connection Closed Gracefully."}},
        {"reply never comes", answers::Silent(),
         {K::Failure, u"The upload service stopped answering: nothing arrived for 0.3 seconds."}},
        {"body over the cap", answers::OverCap((1 << 20) + 1),
         {K::Failure, u"The upload service's reply is larger than 1 MiB."}},
        {"empty 200", answers::EmptyOk(), {K::Failure, u"The upload service sent an empty reply."}},
    };
    // One socket connector serves every case; only the service is new for each pass.
    const auto connector = MakeSocketConnector();
    for (const auto& c : cases) {
        // Declared inside the loop so each case gets its own port and request log, and the service
        // is destroyed before the next case starts.
        test::UploadTestService service;
        service.Answer(c.answer);
        const UploadOutcome outcome = UploadJpeg({"127.0.0.1", service.Port()}, kJpeg, kMoment, *connector,
                                                 ShortLimits());
        // On a mismatch the received text is printed, since the expected one is already in the
        // case table.
        EXPECT_EQ(outcome, c.expected) << c.name << ": got " << Utf16ToUtf8(outcome.text);
        EXPECT_EQ(service.Requests().size(), 1u) << c.name;
    }
}

// A service is started and destroyed again, which leaves a port that had a listener a moment ago
// and now has none, so connecting to it is refused.
TEST(UploadExchange, RefusedConnectionIsASocketErrorWithTheSystemsNumberAndText) {
    std::uint16_t closedPort;
    {
        test::UploadTestService service;
        closedPort = service.Port();
    }
    const auto connector = MakeSocketConnector();
    const UploadOutcome outcome = UploadJpeg({"127.0.0.1", closedPort}, kJpeg, kMoment, *connector, ShortLimits());
#ifdef _WIN32
    // On Windows the expected number is the Winsock code for a refused connection; elsewhere it is
    // the system's ECONNREFUSED. Either way the message carries the platform's own number.
    const std::u16string prefix = u"Socket Error # 10061\r\n";
#else
    const std::u16string prefix = u"Socket Error # " + AsciiToUtf16(std::to_string(ECONNREFUSED)) + u"\r\n";
#endif
    EXPECT_EQ(outcome.kind, K::Failure);
    // Only the prefix is fixed: the system's own wording follows the line break, so the test asks
    // for something after it without matching that wording.
    EXPECT_TRUE(outcome.text.starts_with(prefix)) << Utf16ToUtf8(outcome.text);
    EXPECT_GT(outcome.text.size(), prefix.size());
}

TEST(UploadExchange, ReachesAServiceOverIPv6) {
    std::unique_ptr<test::UploadTestService> service;
    // Building a V6 service throws runtime_error where the machine has no IPv6 loopback; the test
    // is then skipped instead of failed.
    try {
        service = std::make_unique<test::UploadTestService>(test::UploadTestService::Family::V6);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    service->Answer(answers::Address(kUrl));
    const auto connector = MakeSocketConnector();
    // The target comes from the setting as a user would write it, brackets included, so parsing
    // and connecting are checked together.
    const auto target = ParseUploadHost(u"[::1]:" + AsciiToUtf16(std::to_string(service->Port())));
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(UploadJpeg(*target, kJpeg, kMoment, *connector, ShortLimits()),
              (UploadOutcome{K::Address, AsciiToUtf16(kUrl)}));
    const auto requests = service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The Host header must put the IPv6 address back in brackets with the port after them;
    // unbracketed, the port's colon could not be told from the address's own.
    EXPECT_NE(requests[0].find("\r\nHost: [::1]:" + std::to_string(service->Port()) + "\r\n"), std::string::npos);
}

TEST(UploadExchange, ConnectingGivesUpAtItsBound) {
    test::FullListener listener;
    const auto connector = MakeSocketConnector();
    UploadLimits limits = ShortLimits();
    // The connect bound is lowered to 400 ms, and the failure must give it back as 0.4 seconds
    // together with the service's host and port.
    limits.connectTimeout = std::chrono::milliseconds(400);
    EXPECT_EQ(UploadJpeg({"127.0.0.1", listener.Port()}, kJpeg, kMoment, *connector, limits),
              (UploadOutcome{K::Failure, u"The upload service 127.0.0.1:" +
                                             AsciiToUtf16(std::to_string(listener.Port())) +
                                             u" did not accept a connection within 0.4 seconds."}));
}

TEST(UploadExchange, ConnectTimeoutNamesTheServiceAndTheBound) {
    struct NeverConnects final : Connector {
        // Returning nullptr is how a connector reports that no connection came within the bound,
        // so these cases need no socket at all.
        std::unique_ptr<Connection> Connect(const std::string&, std::uint16_t, std::chrono::milliseconds) override {
            return nullptr;
        }
    } connector;
    // Called without limits, UploadJpeg uses its default connect bound, printed here as 30
    // seconds; the text names the port even when it is 80.
    EXPECT_EQ(UploadJpeg({"uploads.example.org", 80}, kJpeg, kMoment, connector),
              (UploadOutcome{K::Failure, u"The upload service uploads.example.org:80 did not accept a connection "
                                         u"within 30 seconds."}));
    // With ShortLimits the 5000 ms connect bound prints as 5 seconds, and an IPv6 host is
    // bracketed before its port.
    EXPECT_EQ(UploadJpeg({"::1", 8080}, kJpeg, kMoment, connector, ShortLimits()).text,
              u"The upload service [::1]:8080 did not accept a connection within 5 seconds.");
}

TEST(UploadReply, BrokenRepliesFailWithClearErrors) {
    struct Case { const char* name; std::string reply; std::u16string error; };
    // Expected texts come from the same functions the reader uses, so the cases do not depend on
    // the wording of any one language.
    const std::u16string closed(kConnectionClosedText), notHttp(NotHttpText()), badChunk(BadChunkText());
    const std::u16string badHeader(BadHeaderText()), badLength(BadLengthText());
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // Input that ends early gives the connection-closed text; input that is complete but malformed
    // names what is wrong with it. In the over-cap case the chunks hold 0x80000 + 0x80001 = 1 048
    // 577 bytes, one more than the 1 << 20 cap.
    const Case cases[] = {
        {"garbage status line", "hello there\r\n\r\nbody", notHttp},
        {"http/0.9 body alone", "http://x/\n", notHttp},
        {"status not a number", "HTTP/1.1 2OO OK\r\n\r\n", notHttp},
        {"status glued to reason", "HTTP/1.1 200OK\r\n\r\n", notHttp},
        {"nothing at all", "", closed},
        {"truncated status line", "HTTP/1.1 20", closed},
        {"truncated headers", ok + "Content-Type: text/pl", closed},
        {"headers without end", ok + "Content-Length: 3\r\n", closed},
        {"header without colon", ok + "Content-Type text/plain\r\n\r\n", badHeader},
        {"continuation before any header", ok + " folded\r\n\r\n", badHeader},
        {"length not a number", ok + "Content-Length: 12a\r\n\r\n", badLength},
        {"negative length", ok + "Content-Length: -1\r\n\r\n", badLength},
        {"two different lengths", ok + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", badLength},
        {"chunk size not hex", chunked + "zz\r\nab\r\n0\r\n\r\n", badChunk},
        {"chunk size negative", chunked + "-1\r\nab\r\n0\r\n\r\n", badChunk},
        {"chunk size empty", chunked + "\r\nab\r\n0\r\n\r\n", badChunk},
        {"chunk size overflowing", chunked + "10000000000000000\r\nab\r\n", badChunk},
        {"chunk data longer than its size", chunked + "2\r\nabc\r\n0\r\n\r\n", badChunk},
        {"chunk size line without end", chunked + "1;" + std::string(5000, 'e'), badChunk},
        {"chunked body cut off", chunked + "10\r\nabc", closed},
        {"last chunk without final line", chunked + "3\r\nabc\r\n0\r\n", closed},
        {"chunks over the cap", chunked + "80000\r\n" + std::string(0x80000, 'x') + "\r\n80001\r\n", 
         ReplyTooLargeText(1 << 20)},
        {"headers over their bound", ok + "X-Fill: " + std::string(70 * 1024, 'f') + "\r\n\r\n",
         HeadersTooLongText(64 * 1024)},
        {"endless interim replies", [] {
             // Each interim reply is 25 bytes, so 5000 of them make 125 000 bytes of header lines.
             // They must count together against the 64 KiB header bound, so a flood of 100
             // Continue replies cannot keep the reader looping.
             std::string r;
             for (int i = 0; i < 5000; ++i) r += "HTTP/1.1 100 Continue\r\n\r\n";
             return r;
         }(), HeadersTooLongText(64 * 1024)},
    };
    for (const auto& c : cases) {
        // Each reply is read once as a single piece of up to 1 MiB and once a byte at a time, so
        // every error must be found wherever the received pieces happen to split the bytes.
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{1}}) {
            // Byte-at-a-time reading is left out for the replies over 4096 bytes: the oversized
            // chunks, the long header and the interim flood.
            if (piece == 1 && c.reply.size() > 4096) continue;
            test::ScriptedConnection connection(c.reply, piece);
            try {
                // The two limits are a 100 ms stall bound and a 1 << 20 byte cap on the body.
                ReadHttpReply(connection, {std::chrono::milliseconds(100), 1 << 20});
                // Reaching this line means no Error was thrown, and that fails the case.
                ADD_FAILURE() << c.name << " was read as a reply";
            } catch (const Error& e) {
                EXPECT_EQ(e.Message(), c.error) << c.name << " (pieces of " << piece << ")";
            }
        }
    }
}

TEST(UploadReply, FramingIsReadWhateverPiecesTheBytesArriveIn) {
    struct Case { const char* name; std::string reply; int status; std::string body; };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello"},
        {"length, bytes beyond it ignored", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nhello", 200, "he"},
        {"bare line feeds", "HTTP/1.0 201 Created\nContent-Length: 2\n\nok", 201, "ok"},
        {"chunks with extensions and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\n"
         "Expires: never\r\n\r\n",
         200, "abc0123456789"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nall of it", 200, "all of it"},
        {"several interim replies", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
                                    "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", 200, "z"},
        {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\nstray", 204, ""},
        {"404 body is not read", "HTTP/1.1 404 Not Found\r\nContent-Length: 900\r\n\r\n", 404, ""},
        {"equal lengths twice", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nq", 200, "q"},
    };
    for (const auto& c : cases) {
        // Pieces of 1 MiB, 3 bytes and 1 byte must all give the same status and body, so length,
        // chunk and line parsing cannot rely on where a receive ends.
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{3}, std::size_t{1}}) {
            test::ScriptedConnection connection(c.reply, piece);
            const HttpReply reply = ReadHttpReply(connection, {std::chrono::milliseconds(100), 1 << 20});
            EXPECT_EQ(reply.status, c.status) << c.name;
            EXPECT_EQ(reply.body, c.body) << c.name << " (pieces of " << piece << ")";
        }
    }
    // A header line continued on a line that starts with a tab is joined to the one before it with
    // a single space. Header lookup ignores case, since it is asked for in lower case.
    test::ScriptedConnection folded("HTTP/1.1 200 OK\r\nContent-Type: text/plain;\r\n\tcharset=koi8-r\r\n\r\n");
    const HttpReply reply = ReadHttpReply(folded, {std::chrono::milliseconds(100), 1 << 20});
    // Header returns a pointer, nullptr when the reply has no such header, so it is checked before
    // being dereferenced.
    ASSERT_NE(reply.Header("content-type"), nullptr);
    EXPECT_EQ(*reply.Header("content-type"), "text/plain; charset=koi8-r");
}

TEST(UploadReply, StallsAndOversizedLengthsFailBeforeWaitingOrReading) {
    // The third argument makes the connection go silent after its bytes instead of closing. The
    // 10-byte length is then never met, and only the 250 ms stall bound ends the read.
    test::ScriptedConnection stalled("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 1 << 20, true);
    try {
        ReadHttpReply(stalled, {std::chrono::milliseconds(250), 1 << 20});
        ADD_FAILURE() << "a stalled reply was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), u"The upload service stopped answering: nothing arrived for 0.25 seconds.");
    }
    // The declared length is over the 1000-byte cap, so the reader must fail from the header
    // alone. With a stall bound of a minute, waiting for the body first would hold the test for
    // that long.
    test::ScriptedConnection huge("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 1 << 20, true);
    try {
        ReadHttpReply(huge, {std::chrono::milliseconds(60'000), 1000});
        ADD_FAILURE() << "a huge length was accepted";
    } catch (const Error& e) {
        // Under 1 MiB the cap is given in bytes rather than in MiB.
        EXPECT_EQ(e.Message(), u"The upload service's reply is larger than 1000 bytes.");
    }
}

// An upload's errors come in the language its worker was made with: the
// language's pattern where it has one, the program's own where it lacks the
// key, and only on the thread that runs that upload.
TEST(UploadReply, ErrorsFollowTheLanguageOfTheirUpload) {
    // The language has only two keys; the </br> in its BadChunk pattern is expected to become a CR
    // LF line break.
    const IniFile language = IniFile::Parse(u"[UploadErrors]\nReplyStalled=Nichts kam %s Sekunden lang.\n"
                                            u"BadChunk=Teile kaputt</br>(chunked)\n");
    // Runs a read that stalls after 1.5 s and returns its message, so the same failure can be
    // compared with and without the language in force.
    const auto stalledText = [] {
        test::ScriptedConnection stalled("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 1 << 20, true);
        try {
            ReadHttpReply(stalled, {std::chrono::milliseconds(1500), 1 << 20});
        } catch (const Error& e) {
            return e.Message();
        }
        // Returned only if no Error was thrown; the comparisons then fail with this text.
        return std::u16string(u"(no error)");
    };
    const UploadErrorTexts texts = ReadUploadErrorTexts(language);
    {
        // While this object lives, texts built on this thread come from the language; its scope
        // ends before the last check.
        const UploadErrorLanguage german(texts);
        // The %s in the pattern is filled with the stall bound in seconds, 1500 ms giving 1.5.
        EXPECT_EQ(stalledText(), u"Nichts kam 1.5 Sekunden lang.");
        EXPECT_EQ(BadChunkText(), u"Teile kaputt\r\n(chunked)");
        // The language has no key for this text, so the program's own English text is used.
        EXPECT_EQ(ReplyTooLargeText(1 << 20), u"The upload service's reply is larger than 1 MiB.");
        std::u16string elsewhere;
        // A thread started here still gets the English text: the language applies only to the
        // thread that set it up.
        std::thread([&] { elsewhere = BadChunkText(); }).join();
        EXPECT_EQ(elsewhere, u"The upload service sent a malformed chunked reply.");
    }
    // Once the language object is gone, the same stall gives the English text again.
    EXPECT_EQ(stalledText(), u"The upload service stopped answering: nothing arrived for 1.5 seconds.");
}

TEST(UploadReplyCharset, HeaderMetaElementAndXmlDeclarationChooseTheCharset) {
    struct Case { const char* name; std::string contentType; std::string body; std::u16string text; };
    // The charset comes from the Content-Type header unless the body overrides it. A meta element
    // counts only in HTML and XHTML types, and an XML declaration only in XML types. Unknown or
    // missing charsets fall back to ISO-8859-1, except text/xml, which falls back to US-ASCII so a
    // high byte becomes U+FFFD. A meta tag left unclosed changes nothing.
    const Case cases[] = {
        {"utf-8", "text/plain; charset=utf-8", "\xD0\x9E\xD0\xBA", u"Ок"},
        {"quoted upper-case name", "text/plain;Charset=\"UTF-8\"", "\xD0\x9E", u"О"},
        {"windows-1251", "text/plain; charset=windows-1251", "\xCE\xEA", u"Ок"},
        {"koi8-r", "text/plain; charset=KOI8-R", "\xEF\xCB", u"Ок"},
        {"iso-8859-5", "text/plain; charset=iso-8859-5", "\xBE\xDA", u"Ок"},
        {"no charset: iso-8859-1", "text/plain", "\xD0\x9E", u"\u00D0\u009E"},
        {"no content type: iso-8859-1", "", "\xE9t\xE9", u"\u00E9t\u00E9"},
        {"unknown charset: iso-8859-1", "text/plain; charset=x-martian", "\xE9", u"\u00E9"},
        {"invalid utf-8 becomes U+FFFD", "text/plain; charset=utf-8", "a\xFF" "b", u"a\uFFFDb"},
        {"meta charset overrides the header", "text/html; charset=iso-8859-1",
         "<html><head><meta charset='koi8-r'></head>\xEF\xCB", u"<html><head><meta charset='koi8-r'></head>Ок"},
        {"meta http-equiv", "text/html",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\xCE\xEA",
         u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">Ок"},
        {"meta in xhtml", "application/xhtml+xml", "<meta charset=utf-8 />\xD0\x9E", u"<meta charset=utf-8 />О"},
        {"meta ignored in plain text", "text/plain; charset=utf-8", "<meta charset=koi8-r>\xD0\x9E",
         u"<meta charset=koi8-r>О"},
        {"metadata is no meta element", "text/html", "<metadata charset=utf-8>\xD0\x9E",
         u"<metadata charset=utf-8>\u00D0\u009E"},
        {"xml declaration", "application/xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\xCE",
         u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>О"},
        {"xml declaration overrides the header", "text/xml; charset=utf-8",
         "<?xml version='1.0' encoding='koi8-r'?>\xEF", u"<?xml version='1.0' encoding='koi8-r'?>О"},
        {"xml text type without charset: us-ascii", "text/xml", "a\xD0" "b", u"a\uFFFDb"},
        {"xml application type without charset: iso-8859-1", "application/xml", "a\xD0", u"a\u00D0"},
        {"svg is xml", "image/svg+xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\xD0\x9E",
         u"<?xml version=\"1.0\" encoding=\"utf-8\"?>О"},
        {"unclosed meta", "text/html", "<meta charset=\"utf-8", u"<meta charset=\"utf-8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeReplyBody(c.contentType, c.body), c.text) << c.name;
    }
}

TEST(UploadExchange, WhatTheServiceAnsweredIsShownWhenSendingFails) {
    // Each connection it makes fails every send with a connection-reset error, while the scripted
    // reply can still be read.
    struct ScriptedConnector final : Connector {
        std::string reply;
        std::unique_ptr<Connection> Connect(const std::string&, std::uint16_t, std::chrono::milliseconds) override {
            auto connection = std::make_unique<test::ScriptedConnection>(reply);
            connection->FailSends(Error(SocketErrorText(10054, u"Connection reset by peer.")));
            return connection;
        }
    };
    struct Case { const char* name; std::string reply; std::u16string text; };
    const std::u16string reset = SocketErrorText(10054, u"Connection reset by peer.");
    // After a failed send, a complete reply that is not a success is shown as its status line. No
    // reply, a broken one or even a 200 leaves the send error as the failure.
    const Case cases[] = {
        {"413 before the body went", "HTTP/1.1 413 Request Entity Too Large\r\nConnection: close\r\n\r\n",
         u"HTTP/1.1 413 Request Entity Too Large"},
        {"nothing answered", "", reset},
        {"a broken answer", "garbage\r\n\r\n", reset},
        // An address for half a screenshot is no success.
        {"200 before the body went", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhttp", reset},
    };
    for (const auto& c : cases) {
        // A new connector per case, so each case's reply goes to a fresh connection.
        ScriptedConnector connector;
        connector.reply = c.reply;
        EXPECT_EQ(UploadJpeg({"127.0.0.1", 80}, kJpeg, kMoment, connector, ShortLimits()),
                  (UploadOutcome{K::Failure, c.text}))
            << c.name;
    }
}

TEST(UploadReply, TheWholeReplyIsBoundedNotOnlyEachWait) {
    using namespace std::chrono_literals;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + std::string(40, 'x');
    struct Case { const char* name; std::size_t piece; bool stallAtEnd; std::chrono::milliseconds step; };
    const Case cases[] = {
        // Every byte comes well within the stall bound, the reply never ends in time.
        {"a byte at a time", 1, false, 50ms},
        // The last wait is cut short by what is left of the whole bound.
        {"silent after the headers", 1 << 20, true, 0ms},
    };
    for (const auto& c : cases) {
        // A steady clock under the test's control: the connection moves it forward on each
        // receive, and the reader is handed it in place of the real one.
        auto now = std::chrono::steady_clock::time_point{} + 1h;
        // Byte-at-a-time reading gets the whole 79-byte reply. The other case gets its first 30
        // bytes in one piece and then silence.
        test::ScriptedConnection connection(c.piece == 1 ? reply : reply.substr(0, 30), c.piece, c.stallAtEnd);
        // Every receive moves the clock forward by the case's step.
        connection.AdvanceOnReceive(&now, c.step);
        try {
            // The stall bound is 60 s and the whole reply has 1500 ms. At 50 ms a byte, the 1500
            // ms are used up after 30 of the 79 bytes, so the first case fails on the whole-reply
            // bound. The second case must also fail with the whole-reply text, not the stall text,
            // although its clock never moves.
            ReadHttpReply(connection, {60s, 1 << 20, 1500ms, [&now] { return now; }});
            ADD_FAILURE() << c.name << ": read in full";
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(),
                      u"The upload service's reply did not end within 1.5 seconds of sending the screenshot.")
                << c.name;
        }
    }
    test::ScriptedConnection quick(reply, 1);
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    quick.AdvanceOnReceive(&now, 10ms);
    // At 10 ms a receive, 79 bytes take about 790 ms, inside the 1000 ms bound, so the body
    // arrives in full.
    EXPECT_EQ(ReadHttpReply(quick, {60s, 1 << 20, 1000ms, [&now] { return now; }}).body, std::string(40, 'x'));
}
