/*
 * Orders the addresses and paces the connect attempts against a ConnectAttempts. RaceConnect
 * loops, first checking the deadline, then starting the next address in InterleaveFamilies order
 * when it may, and otherwise waiting for a pending attempt to settle.
 */
#include "upload/ConnectRace.h"

#include <algorithm>

namespace kadrix {

std::vector<std::size_t> InterleaveFamilies(std::span<const AddressFamily> families) {
    std::vector<std::size_t> first, second;
    for (std::size_t i = 0; i < families.size(); ++i) {
        (families[i] == families.front() ? first : second).push_back(i);
    }
    std::vector<std::size_t> order;
    order.reserve(families.size());
    for (std::size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        if (i < first.size()) order.push_back(first[i]);
        if (i < second.size()) order.push_back(second[i]);
    }
    return order;
}

RaceResult RaceConnect(std::span<const AddressFamily> families, ConnectAttempts& attempts,
                       ConnectAttempts::Clock::time_point deadline, std::chrono::milliseconds stagger) {
    const std::vector<std::size_t> order = InterleaveFamilies(families);
    RaceResult result;
    std::size_t next = 0;
    std::size_t waiting = 0;
    ConnectAttempts::Clock::time_point lastStart{};
    while (true) {
        const auto now = attempts.Now();
        if (now >= deadline) {
            // Timed out only if something was still pending or untried; otherwise the result just
            // reports no winner.
            result.timedOut = waiting > 0 || next < order.size();
            return result;
        }
        // A new attempt when none waits, or the last one has waited its turn.
        if (next < order.size() && (waiting == 0 || now >= lastStart + stagger)) {
            const std::size_t index = order[next++];
            const int started = attempts.Start(index);
            if (started == 0) {
                result.winner = index;
                return result;
            }
            if (started == ConnectAttempts::kPending) {
                ++waiting;
                lastStart = now;
            } else {
                // An immediate failure loops straight back. The next address then starts at once
                // only if nothing is pending, because lastStart is left as it was.
                result.lastError = started;
            }
            continue;
        }
        // No winner and timedOut stays false; lastError holds the code of the last failure seen.
        if (waiting == 0) return result;  // every address failed
        // While addresses remain, the wait ends when the stagger runs out, so the loop can start
        // the next one.
        const auto until = next < order.size() ? std::min(deadline, lastStart + stagger) : deadline;
        const auto settled = attempts.WaitAny(until);
        // The wait ran out with nothing settled; the loop checks the deadline again and may start
        // another address.
        if (!settled) continue;
        --waiting;
        if (settled->second == 0) {
            result.winner = settled->first;
            return result;
        }
        result.lastError = settled->second;
        // A failure lets the next address start at once.
        lastStart = ConnectAttempts::Clock::time_point{};
    }
}

}  // namespace kadrix
