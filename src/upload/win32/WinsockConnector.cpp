// Windows build: the connection over Winsock, non-blocking, with select()
// bounding every wait.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "upload/ConnectRace.h"
#include "upload/Connection.h"
#include "upload/UploadErrors.h"
#include "win32/WinText.h"

namespace kadrix {

namespace {

using Clock = std::chrono::steady_clock;

// Winsock and getaddrinfo codes both take their text from the system message table.
[[noreturn]] void ThrowSocketError(int code) {
    throw Error(SocketErrorText(code, win::U(win::SystemErrorText(static_cast<DWORD>(code)))));
}

// Winsock counts its users; each connector and connection is one.
class WinsockUser {
public:
    // Each instance makes one WSAStartup call, asking for version 2.2, and its destructor balances
    // it with WSACleanup. WSAStartup returns its error code directly instead of setting
    // WSAGetLastError.
    WinsockUser() {
        WSADATA data;
        const int rc = WSAStartup(MAKEWORD(2, 2), &data);
        if (rc != 0) ThrowSocketError(rc);
    }
    ~WinsockUser() { WSACleanup(); }
    WinsockUser(const WinsockUser&) = delete;
    WinsockUser& operator=(const WinsockUser&) = delete;
};

// Owns one SOCKET and closes it on destruction unless it was released; INVALID_SOCKET means it
// holds none.
class Socket {
public:
    explicit Socket(SOCKET s) : socket_(s) {}
    ~Socket() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET Get() const { return socket_; }
    SOCKET Release() { return std::exchange(socket_, INVALID_SOCKET); }

private:
    SOCKET socket_;
};

enum class Wait { Read, Write };

// Waits until the socket can be read or written (or has failed) before
// `deadline`; false when the time ran out.
bool WaitFor(SOCKET s, Wait what, Clock::time_point deadline) {
    while (true) {
        // Microseconds, since timeval counts them; rounding up avoids a zero timeout that would
        // spin.
        const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(s, &ready);
        FD_SET(s, &failed);
        // Capped at one hour so tv_sec fits a long; the loop waits again for the rest. For
        // example, 2,500,000 µs gives 2 s and 500000 µs.
        const long long us = std::min<long long>(left.count(), 1000000LL * 3600);
        timeval tv{static_cast<long>(us / 1000000), static_cast<long>(us % 1000000)};
        // Windows ignores select's first argument. The socket also sits in the exception set, so a
        // failure wakes the wait too.
        const int rc = what == Wait::Read ? select(0, &ready, nullptr, &failed, &tv)
                                          : select(0, nullptr, &ready, &failed, &tv);
        if (rc > 0) return true;
        if (rc == SOCKET_ERROR && WSAGetLastError() != WSAEINTR) ThrowSocketError(WSAGetLastError());
    }
}

class WinsockConnection final : public Connection {
public:
    explicit WinsockConnection(SOCKET s) : socket_(s) {}

    bool Send(std::string_view bytes, std::chrono::milliseconds stall) override {
        while (!bytes.empty()) {
            // send takes an int length; a larger remainder goes out in later passes.
            const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
            const int n = send(socket_.Get(), bytes.data(), chunk, 0);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
                if (!WaitFor(socket_.Get(), Wait::Write, Clock::now() + stall)) return false;
            } else if (n == SOCKET_ERROR && WSAGetLastError() != WSAEINTR) {
                ThrowSocketError(WSAGetLastError());
            }
        }
        return true;
    }

    std::optional<std::size_t> Receive(std::span<char> buffer, std::chrono::milliseconds stall) override {
        // Clamped once, so one call reads at most INT_MAX bytes.
        const int size = static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX));
        while (true) {
            const int n = recv(socket_.Get(), buffer.data(), size, 0);
            if (n >= 0) return static_cast<std::size_t>(n);
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                if (!WaitFor(socket_.Get(), Wait::Read, Clock::now() + stall)) return std::nullopt;
            } else if (error != WSAEINTR) {
                ThrowSocketError(error);
            }
        }
    }

private:
    // Declared before socket_, so it is destroyed after it: closesocket runs before WSACleanup.
    WinsockUser winsock_;
    Socket socket_;
};

using AddressList = std::shared_ptr<addrinfo>;

AddressList Resolve(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    // A nonzero rc is itself the error code, passed on like any other socket error.
    if (rc != 0) ThrowSocketError(rc);
    return AddressList(list, freeaddrinfo);
}

// FD_ISSET without ws2_32's __WSAFDIsSet: the core library comes after
// ws2_32 on some link lines.
bool InSet(SOCKET s, const fd_set& set) { return std::find(set.fd_array, set.fd_array + set.fd_count, s) != set.fd_array + set.fd_count; }

// select() takes at most FD_SETSIZE sockets; no host needs more addresses.
constexpr std::size_t kMaxAddresses = 32;

// One race's sockets, one per address; those left open when the race ends
// are closed with it.
class WinsockAttempts final : public ConnectAttempts {
public:
    explicit WinsockAttempts(std::vector<const addrinfo*> addresses)
        : addresses_(std::move(addresses)), sockets_(addresses_.size()) {}

    Clock::time_point Now() override { return Clock::now(); }

    // The socket is switched to non-blocking before connect. WSAEWOULDBLOCK is Winsock's sign of a
    // connect still under way, reported as kPending. Any failure after creation empties the slot
    // through Fail.
    int Start(std::size_t index) override {
        const addrinfo* a = addresses_[index];
        const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) return WSAGetLastError();
        sockets_[index] = std::make_unique<Socket>(s);
        u_long nonBlocking = 1;
        if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return Fail(index, WSAGetLastError());
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return 0;
        if (WSAGetLastError() == WSAEWOULDBLOCK) return kPending;
        return Fail(index, WSAGetLastError());
    }

    // The sets are rebuilt on each pass because select leaves only the ready sockets in them.
    // Writability means connected, and the exception set signals a failed connect.
    std::optional<std::pair<std::size_t, int>> WaitAny(Clock::time_point until) override {
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::microseconds>(until - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            fd_set ready, failed;
            FD_ZERO(&ready);
            FD_ZERO(&failed);
            for (std::size_t i = 0; i < sockets_.size(); ++i) {
                if (!sockets_[i] || settled_.contains(i)) continue;
                FD_SET(sockets_[i]->Get(), &ready);
                FD_SET(sockets_[i]->Get(), &failed);
            }
            const long long us = std::min<long long>(left.count(), 1000000LL * 3600);
            timeval tv{static_cast<long>(us / 1000000), static_cast<long>(us % 1000000)};
            const int rc = select(0, nullptr, &ready, &failed, &tv);
            if (rc == SOCKET_ERROR && WSAGetLastError() != WSAEINTR) ThrowSocketError(WSAGetLastError());
            // Scans in index order, so the lowest ready index is reported; the other ready sockets
            // stay unsettled for later calls.
            for (std::size_t i = 0; rc > 0 && i < sockets_.size(); ++i) {
                if (!sockets_[i] || settled_.contains(i)) continue;
                const SOCKET s = sockets_[i]->Get();
                if (!InSet(s, ready) && !InSet(s, failed)) continue;
                int error = 0;
                int size = sizeof error;
                if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
                    error = WSAGetLastError();
                }
                // A socket in the exception set counts as failed even when SO_ERROR reads 0.
                if (error == 0 && InSet(s, failed)) error = WSAECONNREFUSED;
                settled_.insert(i);
                if (error != 0) sockets_[i].reset();
                return std::pair{i, error};
            }
        }
    }

    // Requires an open socket in that slot; release comes first, so the reset leaves the returned
    // socket open.
    SOCKET Take(std::size_t index) {
        const SOCKET s = sockets_[index]->Release();
        sockets_[index].reset();
        return s;
    }

private:
    // Closes and empties the slot, then passes the error back for Start to return.
    int Fail(std::size_t index, int error) {
        sockets_[index].reset();
        return error;
    }

    std::vector<const addrinfo*> addresses_;
    std::vector<std::unique_ptr<Socket>> sockets_;
    std::set<std::size_t> settled_;
};

class WinsockConnector final : public Connector {
public:
    std::unique_ptr<Connection> Connect(const std::string& host, std::uint16_t port,
                                        std::chrono::milliseconds timeout) override {
        const auto deadline = Clock::now() + timeout;
        // The lookup keeps Winsock for itself: it may outlive this connector.
        const auto resolved = RunUntil<AddressList>(
            [host, port] {
                const WinsockUser winsock;
                return Resolve(host, port);
            },
            deadline);
        if (!resolved) return nullptr;
        std::vector<const addrinfo*> addresses;
        std::vector<AddressFamily> families;
        // The cap keeps each fd_set within what select accepts; a host with 40 addresses races
        // only the first 32.
        for (const addrinfo* a = resolved->get(); a && addresses.size() < kMaxAddresses; a = a->ai_next) {
            addresses.push_back(a);
            families.push_back(a->ai_family == AF_INET6 ? AddressFamily::V6 : AddressFamily::V4);
        }
        WinsockAttempts attempts(addresses);
        const RaceResult race = RaceConnect(families, attempts, deadline);
        if (race.winner) return std::make_unique<WinsockConnection>(attempts.Take(*race.winner));
        if (race.timedOut) return nullptr;
        // WSAECONNREFUSED is reported when the race left lastError at 0.
        ThrowSocketError(race.lastError != 0 ? race.lastError : WSAECONNREFUSED);
    }

private:
    // Keeps Winsock started for the connector's lifetime, covering the race's socket and connect
    // calls.
    WinsockUser winsock_;
};

}  // namespace

std::unique_ptr<Connector> MakeSocketConnector() { return std::make_unique<WinsockConnector>(); }

}  // namespace kadrix
