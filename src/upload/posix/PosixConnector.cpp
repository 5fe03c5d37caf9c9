// Native build: the connection over POSIX sockets, non-blocking, with poll()
// bounding every wait.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/Utf.h"
#include "upload/ConnectRace.h"
#include "upload/Connection.h"
#include "upload/UploadErrors.h"

namespace kadrix {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a socket or poll errno value into the program's Error. The code is paired with its system
// text, converted from UTF-8 to UTF-16.
[[noreturn]] void ThrowSocketError(int code) {
    char buffer[256];
    // The GNU strerror_r: returns the text, which may or may not be in buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    throw Error(SocketErrorText(code, Utf8ToUtf16(text)));
}

// Owns one descriptor and closes it when destroyed, unless it was released; -1 means it holds
// none. Copying is deleted, so a descriptor is never closed twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1 behind, so the destructor closes nothing.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Waits for `events` until `deadline`; false when the time ran out.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        // Rounds up, so 0.4 ms left becomes a 1 ms wait. Truncating would give poll a 0 timeout
        // and spin until the deadline passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        // The cap keeps the int timeout from overflowing for far deadlines (1<<30 ms is about 12
        // days); the loop then waits again with the time still left.
        const int rc = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        // Any reported event, including POLLERR or POLLHUP, counts as ready, and the caller's next
        // send or recv surfaces the error. A 0 result or EINTR loops back to recheck the deadline.
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) ThrowSocketError(errno);
    }
}

class PosixConnection final : public Connection {
public:
    explicit PosixConnection(int fd) : socket_(fd) {}

    // Loops until every byte is sent, dropping whatever each send accepted. Each would-block wait
    // gets its own `stall` window, so a slow but moving peer never times out. On false, the bytes
    // already sent are gone.
    bool Send(std::string_view bytes, std::chrono::milliseconds stall) override {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL: a service that hangs up must not raise SIGPIPE in Kadrix.
            const ssize_t n = send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<size_t>(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!WaitFor(socket_.Get(), POLLOUT, Clock::now() + stall)) return false;
            } else if (n < 0 && errno != EINTR) {
                ThrowSocketError(errno);
            }
        }
        return true;
    }

    // One recv per call: it may return fewer bytes than the buffer holds, and 0 means the peer
    // closed. It returns nullopt when nothing arrives within `stall`.
    std::optional<std::size_t> Receive(std::span<char> buffer, std::chrono::milliseconds stall) override {
        while (true) {
            const ssize_t n = recv(socket_.Get(), buffer.data(), buffer.size(), 0);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!WaitFor(socket_.Get(), POLLIN, Clock::now() + stall)) return std::nullopt;
            } else if (errno != EINTR) {
                ThrowSocketError(errno);
            }
        }
    }

private:
    Socket socket_;
};

using AddressList = std::shared_ptr<addrinfo>;

// Asks for TCP stream addresses of either family, with the port as a decimal string (443 becomes
// "443"). The list is freed by freeaddrinfo when the last shared_ptr copy goes away.
AddressList Resolve(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    // EAI_SYSTEM puts the real cause in errno; other codes take gai_strerror's text instead.
    if (rc == EAI_SYSTEM) ThrowSocketError(errno);
    if (rc != 0) throw Error(SocketErrorText(rc, Utf8ToUtf16(gai_strerror(rc))));
    return AddressList(list, freeaddrinfo);
}

// One race's sockets, one per address; those left open when the race ends
// are closed with it.
class PosixAttempts final : public ConnectAttempts {
public:
    // The addrinfo pointers point into the resolved list, which must outlive this object.
    // `sockets_` has one empty slot per address until Start fills it.
    explicit PosixAttempts(std::vector<const addrinfo*> addresses)
        : addresses_(std::move(addresses)), sockets_(addresses_.size()) {}

    Clock::time_point Now() override { return Clock::now(); }

    // Returns 0 when connected at once, kPending while the non-blocking connect is under way, or
    // an errno. The flags keep connect from blocking and the descriptor from passing to exec'd
    // programs.
    int Start(std::size_t index) override {
        const addrinfo* a = addresses_[index];
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) return errno;
        sockets_[index] = std::make_unique<Socket>(fd);
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) return 0;
        if (errno == EINPROGRESS) return kPending;
        // Saved before reset, because close in the Socket destructor may overwrite errno.
        const int error = errno;
        sockets_[index].reset();
        return error;
    }

    // Polls open, unsettled sockets for writability and reports one index with its SO_ERROR, where
    // 0 means connected. `settled_` keeps any socket from being reported twice. A failed socket is
    // closed here, and the winner stays open for Take.
    std::optional<std::pair<std::size_t, int>> WaitAny(Clock::time_point until) override {
        std::vector<pollfd> polled;
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            if (!sockets_[i] || settled_.contains(i)) continue;
            polled.push_back({sockets_[i]->Get(), POLLOUT, 0});
            indices.push_back(i);
        }
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            const int rc = poll(polled.data(), polled.size(), static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
            if (rc < 0 && errno != EINTR) ThrowSocketError(errno);
            // Only the first ready entry is reported. If sockets 0 and 2 are both ready, this call
            // returns 0 and the next call reports 2.
            for (std::size_t k = 0; rc > 0 && k < polled.size(); ++k) {
                if (polled[k].revents == 0) continue;
                int error = 0;
                socklen_t size = sizeof error;
                // SO_ERROR holds the outcome of the non-blocking connect; if getsockopt itself
                // fails, its errno counts as the error.
                if (getsockopt(polled[k].fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
                settled_.insert(indices[k]);
                if (error != 0) sockets_[indices[k]].reset();
                return std::pair{indices[k], error};
            }
        }
    }

    // Requires an open socket in that slot, such as the race's winner. Releasing it first keeps
    // the slot's reset from closing the returned descriptor.
    int Take(std::size_t index) {
        const int fd = sockets_[index]->Release();
        sockets_[index].reset();
        return fd;
    }

private:
    std::vector<const addrinfo*> addresses_;
    std::vector<std::unique_ptr<Socket>> sockets_;
    std::set<std::size_t> settled_;
};

class PosixConnector final : public Connector {
public:
    // A single deadline covers both the lookup and the race. Connect returns nullptr when time
    // runs out and throws when the race ends with no winner before the deadline.
    std::unique_ptr<Connection> Connect(const std::string& host, std::uint16_t port,
                                        std::chrono::milliseconds timeout) override {
        const auto deadline = Clock::now() + timeout;
        // An empty result makes Connect return nullptr, just as a timed-out race does.
        const auto resolved = RunUntil<AddressList>([host, port] { return Resolve(host, port); }, deadline);
        if (!resolved) return nullptr;
        std::vector<const addrinfo*> addresses;
        std::vector<AddressFamily> families;
        // `families[i]` describes `addresses[i]`; any family other than AF_INET6 is counted as V4.
        for (const addrinfo* a = resolved->get(); a; a = a->ai_next) {
            addresses.push_back(a);
            families.push_back(a->ai_family == AF_INET6 ? AddressFamily::V6 : AddressFamily::V4);
        }
        PosixAttempts attempts(addresses);
        const RaceResult race = RaceConnect(families, attempts, deadline);
        if (race.winner) return std::make_unique<PosixConnection>(attempts.Take(*race.winner));
        if (race.timedOut) return nullptr;
        // ECONNREFUSED is reported when the race left lastError at 0.
        ThrowSocketError(race.lastError != 0 ? race.lastError : ECONNREFUSED);
    }
};

}  // namespace

std::unique_ptr<Connector> MakeSocketConnector() { return std::make_unique<PosixConnector>(); }

}  // namespace kadrix
