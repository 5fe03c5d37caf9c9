#pragma once
// A connection that replays fixed reply bytes in pieces of a given size, then
// reports the close (or, when asked, a wait that never ends), and keeps what
// was sent to it.
#include <algorithm>
#include <optional>
#include <string>

#include "core/Error.h"

#include "upload/Connection.h"

namespace kadrix::test {

class ScriptedConnection final : public Connection {
public:
    explicit ScriptedConnection(std::string reply, std::size_t pieceSize = 1 << 20, bool stallAtEnd = false)
        : reply_(std::move(reply)), pieceSize_(pieceSize), stallAtEnd_(stallAtEnd) {}

    bool Send(std::string_view bytes, std::chrono::milliseconds) override {
        sent_ += bytes.size();
        if (sendFailure_) throw *sendFailure_;
        return true;
    }

    // Every send from now on fails with `error`, as a reset connection's does.
    void FailSends(Error error) { sendFailure_ = std::move(error); }

    // Each Receive moves `clock` on by `step` before it answers.
    void AdvanceOnReceive(std::chrono::steady_clock::time_point* clock, std::chrono::milliseconds step) {
        clock_ = clock;
        step_ = step;
    }

    std::optional<std::size_t> Receive(std::span<char> buffer, std::chrono::milliseconds) override {
        if (clock_) *clock_ += step_;
        if (at_ == reply_.size() && stallAtEnd_) return std::nullopt;
        const std::size_t n = std::min({buffer.size(), pieceSize_, reply_.size() - at_});
        std::copy_n(reply_.data() + at_, n, buffer.data());
        at_ += n;
        return n;
    }

    std::size_t BytesSent() const { return sent_; }
    void Rewind() { at_ = 0; }

private:
    std::string reply_;
    std::size_t pieceSize_;
    bool stallAtEnd_;
    std::size_t at_ = 0;
    std::size_t sent_ = 0;
    std::optional<Error> sendFailure_;
    std::chrono::steady_clock::time_point* clock_ = nullptr;
    std::chrono::milliseconds step_{0};
};

}  // namespace kadrix::test
