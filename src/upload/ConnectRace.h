#pragma once
// Connecting to a host that has several addresses: a silent first address
// (a dual-stack host with broken IPv6, a stale record) must not cost the
// upload its whole connect budget. The addresses are tried with the families
// interleaved, a new attempt starting whenever the previous one has waited
// kAttemptStagger (at once when it failed), and the first that connects wins.
// The order and pacing live here; the sockets behind ConnectAttempts are the
// system's (Winsock, POSIX) or a test's.
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace kadrix {

enum class AddressFamily { V4, V6 };

inline constexpr std::chrono::milliseconds kAttemptStagger{250};

// The order of the attempts, as indices into the resolver's list: the
// families alternate, starting with the resolver's first; each family keeps
// the resolver's order.
std::vector<std::size_t> InterleaveFamilies(std::span<const AddressFamily> families);

// Non-blocking connects to the resolved addresses, for one race.
class ConnectAttempts {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kPending = -1;

    virtual ~ConnectAttempts() = default;
    virtual Clock::time_point Now() = 0;
    // Starts connecting to address `index`: 0 when it connected at once,
    // kPending while it waits, otherwise the system's error code.
    virtual int Start(std::size_t index) = 0;
    // Waits until one of the pending attempts is settled, at most until
    // `until`: its index and 0 (connected) or its error code; nullopt when
    // `until` came first.
    virtual std::optional<std::pair<std::size_t, int>> WaitAny(Clock::time_point until) = 0;
};

struct RaceResult {
    std::optional<std::size_t> winner;  // the address that connected
    bool timedOut = false;              // the deadline came while attempts still waited
    int lastError = 0;                  // when every attempt failed: the last one's code
};

// Runs the race until an attempt connects, every attempt has failed, or the
// deadline passes. The caller closes every attempt but the winner.
RaceResult RaceConnect(std::span<const AddressFamily> families, ConnectAttempts& attempts,
                       ConnectAttempts::Clock::time_point deadline,
                       std::chrono::milliseconds stagger = kAttemptStagger);

// Runs `work` on a thread of its own and waits for it until `deadline`; a
// name lookup that hangs is left to finish by itself, so that it counts
// against the connect budget. nullopt when the deadline came first;
// exceptions of `work` pass to the caller.
template <class T>
std::optional<T> RunUntil(std::function<T()> work, std::chrono::steady_clock::time_point deadline) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_until(deadline) != std::future_status::ready) return std::nullopt;
    return result.get();
}

}  // namespace kadrix
