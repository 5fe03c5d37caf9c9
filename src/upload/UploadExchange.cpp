/*
 * Runs one upload: build the request, check the key, connect plain or over TLS, send, read the
 * bounded reply and decode its body to text. ClassifyReplyText then sorts that text into an
 * address, a refusal or a failure. UploadJpeg turns every kadrix::Error raised on the way,
 * including a non-2xx status line, into a Failure outcome.
 */
#include "upload/UploadExchange.h"

#include <algorithm>
#include <optional>

#include "core/Error.h"
#include "core/Utf.h"
#include "upload/Charset.h"
#include "upload/HttpReply.h"
#include "upload/ReplyText.h"
#include "upload/UploadErrors.h"

namespace kadrix {

namespace {

std::u16string HostAndPortText(const UploadTarget& target) {
    std::string text = HostHeaderValue(target);
    // HostHeaderValue leaves out port 80 on a plain target, so it is added back here: "host" on
    // port 80 is shown as "host:80".
    if (target.port == 80) text += ":80";  // the user should see which port was tried
    return AsciiToUtf16(text);
}

bool IsHttpsLocation(const std::string* location) {
    if (!location || location->size() < 8) return false;
    std::string scheme = location->substr(0, 8);
    for (char& c : scheme) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return scheme == "https://";
}

std::u16string Exchange(const UploadTarget& target, std::string_view jpeg, const LocalTime& now,
                        Connector& connector, const UploadLimits& limits) {
    const std::string request = BuildUploadRequest(target, jpeg, MakeBoundary(now));
    // This runs before any connection is made, so a key bound for a plain remote host stops the
    // upload without connecting.
    CheckUploadKey(target);
    const auto connection = target.tls ? connector.ConnectTls(target.host, target.port, limits.connectTimeout)
                                       : connector.Connect(target.host, target.port, limits.connectTimeout);
    if (!connection) throw Error(ConnectTimeoutText(HostAndPortText(target), limits.connectTimeout));
    const ReplyBounds bounds{limits.stallTimeout, limits.maxReplyBody, limits.wholeReply};
    std::optional<Error> sendFailure;
    try {
        if (!connection->Send(request, limits.stallTimeout)) sendFailure = Error(SendStalledText(limits.stallTimeout));
    } catch (const Error& e) {
        sendFailure = e;
    }
    if (sendFailure) {
        // A service that refuses early (413 for a large screenshot) answers and
        // closes while the body is still going: its status line says more than
        // the reset that the send ran into.
        std::optional<HttpReply> early;
        try {
            early = ReadHttpReply(*connection, bounds);
        } catch (const Error&) {
        }
        // Only a non-2xx status replaces the send error. If the read failed or returned 2xx, the
        // user sees the original send failure.
        if (early && (early->status < 200 || early->status > 299)) throw Error(Latin1ToUtf16(early->statusLine));
        throw *sendFailure;
    }

    const HttpReply reply = ReadHttpReply(*connection, bounds);
    // Redirects are not followed: any status outside 2xx fails with its line.
    if (reply.status < 200 || reply.status > 299) {
        std::u16string text = Latin1ToUtf16(reply.statusLine);
        if (reply.status >= 300 && reply.status <= 399 && !target.tls && IsHttpsLocation(reply.Header("Location"))) {
            UploadTarget https = target;
            https.tls = true;
            https.port = 443;
            text += u"\r\n" + HttpsRedirectText(AsciiToUtf16(HostHeaderValue(https)));
        }
        throw Error(text);
    }
    const std::string* contentType = reply.Header("Content-Type");
    return DecodeReplyBody(contentType ? *contentType : std::string_view(), reply.body);
}

}  // namespace

UploadOutcome ClassifyReplyText(std::u16string text) {
    if (text.empty()) return {UploadOutcome::Kind::Failure, EmptyReplyText()};
    if (text.starts_with(kRefusalMarker)) {
        // min clamps the cut, so a text shorter than eight characters gives an empty message
        // instead of making substr throw.
        return {UploadOutcome::Kind::Refusal, text.substr(std::min<std::size_t>(8, text.size()))};
    }
    return {UploadOutcome::Kind::Address, std::move(text)};
}

UploadOutcome UploadJpeg(const UploadTarget& target, std::string_view jpeg, const LocalTime& now,
                         Connector& connector, const UploadLimits& limits) {
    try {
        return ClassifyReplyText(Exchange(target, jpeg, now, connector, limits));
    } catch (const Error& e) {
        return {UploadOutcome::Kind::Failure, e.Message()};
    }
}

}  // namespace kadrix
