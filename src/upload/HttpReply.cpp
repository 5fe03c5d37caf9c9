/*
 * Reads one HTTP/1.x reply from a Connection. ReplyStream buffers the bytes, and each of its reads
 * is bounded by the stall time and by one deadline for the whole reply. HeaderBudget caps the
 * status and header bytes of all the replies read. ReadHttpReply skips interim 1xx replies, then
 * reads a body only for a 2xx status, chunked, by Content-Length or up to the close, never more
 * than maxBody.
 */
#include "upload/HttpReply.h"

#include <algorithm>
#include <optional>

#include "core/Error.h"
#include "upload/UploadErrors.h"

namespace kadrix {

namespace {

// Each read grows the buffer by this much, then trims it to what actually came.
constexpr std::size_t kReceiveChunk = 16 * 1024;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // With four iterators, texts of different lengths compare unequal; only ASCII letters fold.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Received bytes not yet consumed, and the bounded ways of getting more.
class ReplyStream {
public:
    ReplyStream(Connection& connection, const ReplyBounds& bounds)
        : connection_(connection), bounds_(bounds), deadline_(bounds.now() + bounds.whole) {}

    // One line without its CR LF (a bare LF ends a line too); nullopt when it
    // runs longer than maxLength.
    std::optional<std::string_view> Line(std::size_t maxLength) {
        // Kept relative to start_, so it stays valid after More moves the unconsumed bytes to the
        // front. The next search then skips bytes already known to hold no LF.
        std::size_t searched = 0;  // bytes after start_ known to hold no LF
        while (true) {
            const std::size_t lf = buffer_.find('\n', start_ + searched);
            if (lf != std::string::npos) {
                // The length checked includes a trailing CR.
                if (lf - start_ > maxLength) return std::nullopt;
                std::string_view line(buffer_.data() + start_, lf - start_);
                start_ = lf + 1;
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                return line;
            }
            searched = buffer_.size() - start_;
            // A line with no LF yet that is already too long fails before more is read. An endless
            // line therefore cannot grow the buffer much past maxLength.
            if (searched > maxLength) return std::nullopt;
            if (!More()) throw Error(std::u16string(kConnectionClosedText));
        }
    }

    // Appends exactly n bytes to out.
    void Take(std::size_t n, std::string& out) {
        while (n > 0) {
            if (start_ == buffer_.size() && !More()) throw Error(std::u16string(kConnectionClosedText));
            const std::size_t k = std::min(n, buffer_.size() - start_);
            out.append(buffer_, start_, k);
            start_ += k;
            n -= k;
        }
    }

    // Appends everything up to the close, failing past `cap` bytes in out.
    void TakeToClose(std::string& out, std::size_t cap) {
        while (true) {
            // The cap is checked after each append: exactly cap bytes pass, and one more throws.
            out.append(buffer_, start_);
            start_ = buffer_.size();
            if (out.size() > cap) throw Error(ReplyTooLargeText(cap));
            if (!More()) return;
        }
    }

private:
    // Reads more bytes; false at the service's close.
    bool More() {
        // Dropping consumed bytes moves the buffer, so a view returned by Line is valid only until
        // the next read that gets here.
        if (start_ > 0) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
        const std::size_t old = buffer_.size();
        buffer_.resize(old + kReceiveChunk);
        // Rounded up, so a fraction of a millisecond left still allows a 1 ms wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - bounds_.now());
        if (left.count() <= 0) throw Error(ReplyTooSlowText(bounds_.whole));
        const auto wait = std::min(bounds_.stall, left);
        const auto n = connection_.Receive(std::span<char>(buffer_.data() + old, kReceiveChunk), wait);
        buffer_.resize(old + n.value_or(0));
        // If the wait was shortened by the whole deadline, the reply was too slow; otherwise the
        // peer stalled. For example, with a stall of 10 s and 3 s left, a wait of 3 s that ends
        // with nothing gives ReplyTooSlowText.
        if (!n) throw Error(wait < bounds_.stall ? ReplyTooSlowText(bounds_.whole) : ReplyStalledText(bounds_.stall));
        return *n > 0;
    }

    Connection& connection_;
    const ReplyBounds& bounds_;
    const std::chrono::steady_clock::time_point deadline_;
    std::string buffer_;
    std::size_t start_ = 0;
};

// Status and header lines of all the replies read share one budget.
class HeaderBudget {
public:
    std::string_view Line(ReplyStream& stream) {
        const auto line = stream.Line(left_);
        if (!line) throw Error(HeadersTooLongText(kMaxReplyHeaderBytes));
        // Two bytes are counted for the line end even after a bare LF, and the budget is clamped
        // at zero instead of wrapping.
        left_ -= std::min(left_, line->size() + 2);
        return *line;
    }

private:
    std::size_t left_ = kMaxReplyHeaderBytes;
};

// "HTTP/1.1 200 OK" -> 200; nullopt for anything else.
std::optional<int> ParseStatusLine(std::string_view line) {
    // Needs "HTTP/d.d ddd" exactly, optionally followed by a space and a reason: "HTTP/1.1 200"
    // passes, but "HTTP/2 200" and "HTTP/1.1 2000" do not.
    if (line.size() < 12 || !line.starts_with("HTTP/")) return std::nullopt;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(line[5]) || line[6] != '.' || !digit(line[7]) || line[8] != ' ') return std::nullopt;
    if (!digit(line[9]) || !digit(line[10]) || !digit(line[11])) return std::nullopt;
    if (line.size() > 12 && line[12] != ' ') return std::nullopt;
    return (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
}

void ReadHeaders(ReplyStream& stream, HeaderBudget& budget, HttpReply& reply) {
    // Cleared so that headers of an interim 1xx reply do not carry over into the next reply.
    reply.headers.clear();
    while (true) {
        const std::string_view line = budget.Line(stream);
        if (line.empty()) return;
        if (line.front() == ' ' || line.front() == '\t') {
            // An old-style continuation line belongs to the header above.
            if (reply.headers.empty()) throw Error(BadHeaderText());
            reply.headers.back().second.append(" ").append(Trim(line));
            continue;
        }
        const std::size_t colon = line.find(':');
        // The name must be non-empty and have no blanks before the colon, so "Host : x" is
        // rejected.
        if (colon == std::string_view::npos || colon == 0 || Trim(line.substr(0, colon)).size() != colon) {
            throw Error(BadHeaderText());
        }
        reply.headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
    }
}

std::optional<std::size_t> ContentLength(const HttpReply& reply) {
    std::optional<std::size_t> length;
    for (const auto& [name, value] : reply.headers) {
        if (!EqualsNoCase(name, "Content-Length")) continue;
        // Each Content-Length header is checked, and a repeat must carry the same value. The
        // 18-digit limit keeps the number within unsigned long long.
        if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) {
                return c >= '0' && c <= '9';
            })) {
            throw Error(BadLengthText());
        }
        const std::size_t n = std::stoull(value);
        if (length && *length != n) throw Error(BadLengthText());
        length = n;
    }
    return length;
}

bool IsChunked(const HttpReply& reply) {
    // Only the first Transfer-Encoding header is looked at. In "gzip, chunked" the last coding is
    // chunked.
    const std::string* coding = reply.Header("Transfer-Encoding");
    if (!coding) return false;
    // The last coding listed is the one applied last on the wire.
    std::string_view last = *coding;
    const std::size_t comma = last.rfind(',');
    if (comma != std::string_view::npos) last = last.substr(comma + 1);
    return EqualsNoCase(Trim(last), "chunked");
}

// A chunk-size line with room for extensions; nothing sensible is longer.
constexpr std::size_t kMaxChunkLine = 4096;

std::string_view ChunkLine(ReplyStream& stream) {
    const auto line = stream.Line(kMaxChunkLine);
    if (!line) throw Error(BadChunkText());
    return *line;
}

void ReadChunked(ReplyStream& stream, std::string& body, std::size_t cap) {
    while (true) {
        std::string_view line = ChunkLine(stream);
        const std::size_t semicolon = line.find(';');
        if (semicolon != std::string_view::npos) line = line.substr(0, semicolon);
        line = Trim(line);
        // At most 15 hex digits, so the value stays below 16^15.
        if (line.empty() || line.size() > 15) throw Error(BadChunkText());
        std::size_t size = 0;
        for (char c : line) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else throw Error(BadChunkText());
            size = size * 16 + static_cast<std::size_t>(digit);
        }
        // A chunk size of zero marks the last chunk.
        if (size == 0) break;
        // No underflow: body never passes cap, because every chunk is checked before it is taken.
        if (size > cap - body.size()) throw Error(ReplyTooLargeText(cap));
        stream.Take(size, body);
        // The chunk's data must be followed directly by an empty line.
        if (!ChunkLine(stream).empty()) throw Error(BadChunkText());
    }
    // Trailer fields, if any, up to the empty line.
    HeaderBudget trailers;
    while (!trailers.Line(stream).empty()) {
    }
}

}  // namespace

// The first header whose name matches, letter case ignored; nullptr if there is none.
const std::string* HttpReply::Header(std::string_view name) const {
    for (const auto& [n, value] : headers) {
        if (EqualsNoCase(n, name)) return &value;
    }
    return nullptr;
}

HttpReply ReadHttpReply(Connection& connection, const ReplyBounds& bounds) {
    ReplyStream stream(connection, bounds);
    HeaderBudget budget;
    HttpReply reply;
    // Interim replies such as 100 Continue are skipped, their lines using up the same budget as
    // the final reply.
    do {
        const std::string_view line = budget.Line(stream);
        const auto status = ParseStatusLine(line);
        if (!status) throw Error(NotHttpText());
        reply.status = *status;
        reply.statusLine = line;
        ReadHeaders(stream, budget, reply);
    } while (reply.status >= 100 && reply.status < 200);

    // The body of a non-2xx reply, and of 204 or 205, is left unread.
    if (reply.status < 200 || reply.status > 299) return reply;
    if (reply.status == 204 || reply.status == 205) return reply;
    // Chunked takes precedence over any Content-Length.
    if (IsChunked(reply)) {
        ReadChunked(stream, reply.body, bounds.maxBody);
    } else if (const auto length = ContentLength(reply)) {
        if (*length > bounds.maxBody) throw Error(ReplyTooLargeText(bounds.maxBody));
        reply.body.reserve(*length);
        stream.Take(*length, reply.body);
    } else {
        // With neither chunked coding nor a length, the body is everything up to the close.
        stream.TakeToClose(reply.body, bounds.maxBody);
    }
    return reply;
}

}  // namespace kadrix
