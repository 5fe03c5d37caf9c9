// The upload request on the wire, the Host setting it goes to, and how a
// reply text is told apart as an address or a refusal.
#include <gtest/gtest.h>

#include <string>

#include "core/Error.h"
#include "image/Jpeg.h"
#include "support/ImagePatterns.h"
#include "support/UploadTestService.h"
#include "upload/UploadErrors.h"
#include "upload/UploadExchange.h"
#include "upload/UploadRequest.h"

using namespace kadrix;

namespace {

// The boundary is eight hyphens followed by month, day, two-digit year, hour, minute, second and
// millisecond, so this moment gives 020917153045123.
const LocalTime kMoment{{2017, 2, 9, 15, 30, 45}, 123};

// A broken request must fail the test in seconds, not after a minute.
const UploadLimits kLimits{std::chrono::milliseconds(5000), std::chrono::milliseconds(5000), 1 << 20};

// A real encoded JPEG of a small pattern, short enough to compare the recorded request byte for
// byte.
std::string SmallJpeg() { return EncodeJpeg(test::PatternedImage(24, 16, 40)); }

// The boundary named in a recorded request's Content-Type header.
std::string BoundaryOf(const std::string& request) {
    // Takes the text after the first boundary= up to the end of its line; the recorded request is
    // expected to contain that key.
    const std::string key = "boundary=";
    const auto at = request.find(key);
    return request.substr(at + key.size(), request.find("\r\n", at) - at - key.size());
}

}  // namespace

TEST(UploadRequest, BytesOnTheWireAreExactlyTheFormUpload) {
    test::UploadTestService service;
    const auto connector = MakeSocketConnector();
    const std::string jpeg = SmallJpeg();
    const UploadTarget target{"127.0.0.1", service.Port()};
    // Only the outcome's kind is checked here; the address the service sends is not the subject of
    // this test.
    ASSERT_EQ(UploadJpeg(target, jpeg, kMoment, *connector, kLimits).kind, UploadOutcome::Kind::Address);

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    const std::string b = "--------020917153045123";
    // The 216 is the multipart framing around the picture: 27 bytes for the opening boundary line,
    // 78, 43 and 35 for the three part header lines, 2 for the blank line, 2 before the closing
    // boundary and 29 for it.
    const std::string expected =
        "POST /sites/kadrix/upload_screenshot.php HTTP/1.0\r\n"
        "Connection: keep-alive\r\n"
        "Content-Type: multipart/form-data; boundary=" + b + "\r\n"
        "Content-Length: " + std::to_string(jpeg.size() + 216) + "\r\n"
        "Host: 127.0.0.1:" + std::to_string(service.Port()) + "\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
        "User-Agent: Mozilla/5.0 (Windows NT 5.1; rv:45.0) Gecko/20100101 Firefox/45.0\r\n"
        "\r\n"
        "--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"screenshot\"; filename=\"NameScreenshot\"\r\n"
        "Content-Type: image/jpeg; charset=\"utf-8\"\r\n"
        "Content-Transfer-Encoding: binary\r\n"
        "\r\n" + jpeg + "\r\n"
        "--" + b + "--\r\n";
    EXPECT_EQ(request, expected);

    // Counted from what arrived, not from the builder's arithmetic.
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    EXPECT_EQ(body.size(), jpeg.size() + 216);
    // The picture starts after the blank line that ends the part headers, and ends right before
    // the CR LF and closing boundary, found from the end so bytes inside the JPEG cannot be
    // mistaken for it.
    const auto jpegStart = body.find("\r\n\r\n") + 4;
    const auto jpegEnd = body.rfind("\r\n--" + b + "--\r\n");
    EXPECT_EQ(body.substr(jpegStart, jpegEnd - jpegStart), jpeg);
}

TEST(UploadRequest, HostHeaderCarriesThePortOnlyWhenItIsNot80) {
    struct Case { const char* host; std::uint16_t port; const char* header; };
    const Case cases[] = {
        {"uploads.example.org", 80, "Host: uploads.example.org\r\n"},
        {"uploads.example.org", 8080, "Host: uploads.example.org:8080\r\n"},
        {"::1", 80, "Host: [::1]\r\n"},
        {"2001:db8::7", 81, "Host: [2001:db8::7]:81\r\n"},
    };
    for (const auto& c : cases) {
        // The request is built directly, without a connection; the boundary is a fixed one of the
        // right form.
        const std::string request = BuildUploadRequest({c.host, c.port}, "\xFF\xD8\xFF\xD9", "--------010100000000000");
        // The +2 skips the CR LF of the line before, and the +2 after the second find keeps the
        // Host line's own CR LF, so the whole line is compared.
        const auto at = request.find("\r\nHost: ") + 2;
        EXPECT_EQ(request.substr(at, request.find("\r\n", at) + 2 - at), c.header) << c.host;
    }
}

TEST(UploadRequest, BoundaryIsTheLocalTimeAfterEightHyphens) {
    // The year is written with two digits, so 2005 gives 05 and 2100 gives 00, and a millisecond
    // of 7 is padded to 007.
    EXPECT_EQ(MakeBoundary(kMoment), "--------020917153045123");
    EXPECT_EQ(MakeBoundary({{2005, 12, 31, 0, 0, 0}, 7}), "--------123105000000007");
    EXPECT_EQ(MakeBoundary({{2100, 1, 1, 23, 59, 59}, 999}), "--------010100235959999");
}

TEST(UploadRequest, UploadsInDifferentMillisecondsCarryDifferentBoundaries) {
    test::UploadTestService service;
    const auto connector = MakeSocketConnector();
    const UploadTarget target{"127.0.0.1", service.Port()};
    const std::string jpeg = SmallJpeg();
    LocalTime later = kMoment;
    // One millisecond later is enough for the boundaries to differ in their last digit.
    later.millisecond += 1;
    UploadJpeg(target, jpeg, kMoment, *connector, kLimits);
    UploadJpeg(target, jpeg, later, *connector, kLimits);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(BoundaryOf(requests[0]), "--------020917153045123");
    EXPECT_EQ(BoundaryOf(requests[1]), "--------020917153045124");
    // Each request must close its body with the boundary its own header names.
    EXPECT_NE(requests[0].find("\r\n--" + BoundaryOf(requests[0]) + "--\r\n"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\n--" + BoundaryOf(requests[1]) + "--\r\n"), std::string::npos);
}

TEST(UploadHostSetting, ReadsNameNamePortAndBracketedIPv6) {
    struct Case { std::u16string value; std::string host; std::uint16_t port; bool tls = false; };
    // Leading and trailing whitespace is dropped, a missing port means 80 (443 for https), a
    // trailing slash is allowed and IPv6 addresses come out without their brackets.
    const Case cases[] = {
        {u"uploads.example.org", "uploads.example.org", 80},
        {u"  uploads.example.org\t", "uploads.example.org", 80},
        {u"localhost:8080", "localhost", 8080},
        {u"127.0.0.1:1", "127.0.0.1", 1},
        {u"my_host-2.lan:65535", "my_host-2.lan", 65535},
        {u"[::1]", "::1", 80},
        {u"[::1]:8080", "::1", 8080},
        {u"[2001:db8::ffff:192.0.2.1]:81", "2001:db8::ffff:192.0.2.1", 81},
        {u"http://uploads.example.org", "uploads.example.org", 80},
        {u"http://uploads.example.org:8080/", "uploads.example.org", 8080},
        {u"https://uploads.example.org", "uploads.example.org", 443, true},
        {u"HTTPS://uploads.example.org/", "uploads.example.org", 443, true},
        {u"https://uploads.example.org:8443", "uploads.example.org", 8443, true},
        {u"https://[::1]:8443", "::1", 8443, true},
        {u"https://[::1]", "::1", 443, true},
    };
    for (const auto& c : cases) {
        const auto target = ParseUploadHost(c.value);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->host, c.host);
        EXPECT_EQ(target->port, c.port);
        EXPECT_EQ(target->tls, c.tls) << std::string(c.value.begin(), c.value.end());
    }
    // An empty or blank setting gives no target instead of an error.
    EXPECT_FALSE(ParseUploadHost(u"").has_value());
    EXPECT_FALSE(ParseUploadHost(u"  \t ").has_value());
}

TEST(UploadHostSetting, RejectsWhatCannotBeAnAddressWithAClearText) {
    // Rejected values include unbracketed IPv6 addresses, ports out of 1..65535 or with signs and
    // letters, paths, user names, non-ASCII letters and schemes other than http and https. Each
    // refusal must use InvalidHostText and quote the value.
    for (const std::u16string value :
         {u"host:", u"host:0", u"host:65536", u"host:80x", u"host:+80", u":80", u"::1", u"2001:db8::1:8080",
          u"[::1", u"[::1]8080", u"[::1]:", u"[]:80", u"[host]:80", u"http://host/path", u"a b", u"host/path",
          u"h\u00F6st", u"[::1]:99999", u"https://", u"http://", u"https:///", u"https://host:", u"ftp://host",
          u"https://host/path", u"https:/host", u"https://[::1", u"https://https://host", u"https://user@host"}) {
        try {
            ParseUploadHost(value);
            ADD_FAILURE() << "accepted " << std::string(value.begin(), value.end());
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), InvalidHostText(value));
            EXPECT_NE(e.Message().find(value), std::u16string::npos);
        }
    }
}

TEST(UploadReplyText, MarkerMakesARefusalAnythingElseIsTheAddressUnchanged) {
    using K = UploadOutcome::Kind;
    struct Case { std::u16string text; UploadOutcome expected; };
    // The marker counts only at the very start and with its capital letter. A single space or
    // colon right after it is not part of the refusal text. Everything else, whitespace and line
    // breaks included, is the address unchanged, and only an empty text is a failure.
    const Case cases[] = {
        {u"Ошибка. Файл не JPEG", {K::Refusal, u"Файл не JPEG"}},
        {u"Ошибка.", {K::Refusal, u""}},
        {u"Ошибка. ", {K::Refusal, u""}},
        {u"Ошибка.:no space", {K::Refusal, u"no space"}},
        {u" Ошибка. leading space", {K::Address, u" Ошибка. leading space"}},
        {u"ошибка. lower case", {K::Address, u"ошибка. lower case"}},
        {u"Ошибка без точки", {K::Address, u"Ошибка без точки"}},
        {u"http://shots.example.org/a.jpg\r\n", {K::Address, u"http://shots.example.org/a.jpg\r\n"}},
        {u"  spaced  ", {K::Address, u"  spaced  "}},
        {u"", {K::Failure, u"The upload service sent an empty reply."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyReplyText(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(UploadRequest, HostHeaderLeavesOutOnlyTheSchemesOwnPort) {
    // The port is left out only when it is the scheme's own: 443 with TLS, 80 without. So 443 over
    // plain HTTP and 80 over TLS stay in the header.
    EXPECT_EQ(HostHeaderValue({"h.example", 443, true, {}}), "h.example");
    EXPECT_EQ(HostHeaderValue({"h.example", 8443, true, {}}), "h.example:8443");
    EXPECT_EQ(HostHeaderValue({"h.example", 80, true, {}}), "h.example:80");
    EXPECT_EQ(HostHeaderValue({"h.example", 443, false, {}}), "h.example:443");
    EXPECT_EQ(HostHeaderValue({"::1", 443, true, {}}), "[::1]");
}

TEST(UploadRequest, KeyIsOneBearerLineAfterTheOthersAndNothingWithoutIt) {
    const std::string jpeg = SmallJpeg();
    const std::string boundary = MakeBoundary(kMoment);
    UploadTarget target{"h.example", 443, true, {}};
    const std::string plain = BuildUploadRequest(target, jpeg, boundary);
    EXPECT_EQ(plain.find("Authorization"), std::string::npos);
    // The key mixes letters, digits and the punctuation a bearer token may hold, so it must pass
    // through unchanged.
    target.key = "k3y-Abc.123~+/=";
    const std::string keyed = BuildUploadRequest(target, jpeg, boundary);
    const std::string agentLine = "User-Agent: Mozilla/5.0 (Windows NT 5.1; rv:45.0) Gecko/20100101 Firefox/45.0\r\n";
    const std::size_t at = plain.find(agentLine) + agentLine.size();
    // The keyed request must equal the plain one with a single Authorization line inserted right
    // after the User-Agent line.
    EXPECT_EQ(keyed, plain.substr(0, at) + "Authorization: Bearer k3y-Abc.123~+/=\r\n" + plain.substr(at));
}

TEST(UploadRequest, KeyGoesOnlyOverTlsOrToThisComputer) {
    struct Case { UploadTarget target; std::u16string error; };
    const std::u16string remote = KeyNeedsHttpsText(u"uploads.example.org");
    const std::u16string characters(kKeyCharactersText);
    // A key is allowed over TLS, to loopback addresses and to localhost written in any case, and
    // an empty key is allowed anywhere. A name that only starts with 127 or a private address is
    // refused. Spaces or line breaks in a key are refused with kKeyCharactersText.
    const Case cases[] = {
        {{"uploads.example.org", 80, false, "k"}, remote},
        {{"uploads.example.org", 8080, false, "k"}, KeyNeedsHttpsText(u"uploads.example.org:8080")},
        {{"127.0.0.2", 80, false, "k"}, u""},
        {{"localhost", 8080, false, "k"}, u""},
        {{"LocalHost", 8080, false, "k"}, u""},
        {{"::1", 80, false, "k"}, u""},
        {{"127.example.org", 80, false, "k"}, KeyNeedsHttpsText(u"127.example.org")},
        {{"10.0.0.1", 80, false, "k"}, KeyNeedsHttpsText(u"10.0.0.1")},
        {{"uploads.example.org", 443, true, "k"}, u""},
        {{"uploads.example.org", 80, false, ""}, u""},
        {{"uploads.example.org", 443, true, "two words"}, characters},
        {{"uploads.example.org", 443, true, "line\r\nX-Injected: 1"}, characters},
    };
    for (const auto& c : cases) {
        std::u16string error;
        try {
            CheckUploadKey(c.target);
        } catch (const Error& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error) << c.target.host << " key " << c.target.key;
        // No error text may contain the key itself.
        EXPECT_EQ(error.find(u"k3y"), std::u16string::npos);
    }
    // Refused before any connection is made.
    struct Recorder final : Connector {
        int calls = 0;
        std::unique_ptr<Connection> Connect(const std::string&, std::uint16_t, std::chrono::milliseconds) override {
            ++calls;
            return nullptr;
        }
    } connector;
    // Called with default limits; the key check must refuse before the connector is asked for
    // anything, which calls counts.
    const UploadOutcome outcome = UploadJpeg({"uploads.example.org", 80, false, "secret"}, "jpeg", kMoment, connector);
    EXPECT_EQ(outcome, (UploadOutcome{UploadOutcome::Kind::Failure, remote}));
    EXPECT_EQ(connector.calls, 0);
    // The refusal must not quote the key either.
    EXPECT_EQ(outcome.text.find(u"secret"), std::u16string::npos);
}
