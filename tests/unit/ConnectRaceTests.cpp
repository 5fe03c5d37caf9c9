// The order and pacing of the connection attempts to a host's addresses,
// driven by a scripted clock and scripted sockets.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "upload/ConnectRace.h"

using namespace kadrix;
using namespace std::chrono_literals;
using F = AddressFamily;

namespace {

// What one address does once its attempt starts.
struct Behaviour {
    // Silent attempts never finish: Start leaves them out of pending_, so only the deadline or the
    // start of another address can end a wait on them.
    enum Kind { Silent, Connects, Refuses } kind;
    std::chrono::milliseconds after{0};  // when it connects or refuses, from its start
};

// The error code the script reports for every refusal; the cases compare lastError against it when
// no address wins.
constexpr int kRefused = 111;

// Plays a script on a simulated clock: time moves only inside WaitAny, where it jumps to the next
// scripted completion or to the wait's limit, so the expected times come out exact and the test
// never sleeps.
class ScriptedAttempts final : public ConnectAttempts {
public:
    explicit ScriptedAttempts(std::vector<Behaviour> script) : script_(std::move(script)) {}

    Clock::time_point Now() override { return now_; }

    // Logs each start with its elapsed time; an attempt scripted to finish after 0 ms returns 0 or
    // kRefused at once, and any other non-silent one is queued and reported as kPending; at()
    // throws for an index past the script.
    int Start(std::size_t index) override {
        starts.push_back({index, Elapsed()});
        const Behaviour b = script_.at(index);
        if (b.kind != Behaviour::Silent && b.after == 0ms) return b.kind == Behaviour::Connects ? 0 : kRefused;
        if (b.kind != Behaviour::Silent) pending_[index] = now_ + b.after;
        return kPending;
    }

    std::optional<std::pair<std::size_t, int>> WaitAny(Clock::time_point until) override {
        // Finds the earliest pending completion; on equal times the lowest index stays chosen,
        // since the map iterates by index and only a strictly earlier time replaces the pick.
        auto first = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (first == pending_.end() || it->second < first->second) first = it;
        }
        // Nothing finishes by until: the clock moves forward to until, never backwards, and
        // nullopt tells the race that its wait ran out.
        if (first == pending_.end() || first->second > until) {
            now_ = std::max(now_, until);
            return std::nullopt;
        }
        now_ = first->second;
        const std::size_t index = first->first;
        pending_.erase(first);
        return std::pair{index, script_[index].kind == Behaviour::Connects ? 0 : kRefused};
    }

    std::chrono::milliseconds Elapsed() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - kStart); }

    std::vector<std::pair<std::size_t, std::chrono::milliseconds>> starts;  // index, when
    // A fixed starting instant; every elapsed time and the 30 s deadline in the cases are measured
    // from it.
    static constexpr Clock::time_point kStart{std::chrono::hours(1)};

private:
    std::vector<Behaviour> script_;
    std::map<std::size_t, Clock::time_point> pending_;
    Clock::time_point now_ = kStart;
};

}  // namespace

TEST(ConnectRace, FamiliesAlternateFromTheResolversFirst) {
    // Families alternate starting with the family of the first address, and once one family runs
    // out the rest follow in resolver order, e.g. V6,V6,V6,V4 gives 0,3,1,2.
    EXPECT_EQ(InterleaveFamilies(std::vector{F::V6, F::V6, F::V6, F::V4}), (std::vector<std::size_t>{0, 3, 1, 2}));
    EXPECT_EQ(InterleaveFamilies(std::vector{F::V4, F::V4, F::V6, F::V6}), (std::vector<std::size_t>{0, 2, 1, 3}));
    EXPECT_EQ(InterleaveFamilies(std::vector{F::V4}), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(InterleaveFamilies({}).empty());
}

TEST(ConnectRace, EveryAddressIsTriedInTurnAndTheFirstThatConnectsWins) {
    using B = Behaviour;
    using Starts = std::vector<std::pair<std::size_t, std::chrono::milliseconds>>;
    struct Case {
        const char* name;
        std::vector<F> families;
        std::vector<Behaviour> script;
        Starts starts;
        std::optional<std::size_t> winner;
        std::chrono::milliseconds settledAt;
        bool timedOut;
        int lastError;
    };
    // The next address starts 250 ms after the previous one unless an attempt fails sooner: in the
    // three-address case 1 starts at 250 ms, refuses at 350 ms, and 2 starts then instead of at
    // 500 ms, connecting at 360 ms. When all stay silent, the starts come at 0, 250 and 500 ms,
    // then WaitAny jumps to the deadline, so 30000 ms pass and timedOut is set.
    const Case cases[] = {
        {"silent first, working second", {F::V4, F::V4}, {{B::Silent}, {B::Connects, 10ms}},
         {{0, 0ms}, {1, 250ms}}, 1, 260ms, false, 0},
        {"refused at once moves on at once", {F::V4, F::V4}, {{B::Refuses}, {B::Connects, 10ms}},
         {{0, 0ms}, {1, 0ms}}, 1, 10ms, false, 0},
        {"refused while waiting moves on then", {F::V4, F::V4}, {{B::Refuses, 40ms}, {B::Connects, 10ms}},
         {{0, 0ms}, {1, 40ms}}, 1, 50ms, false, 0},
        {"a failure while another waits starts the next at once", {F::V4, F::V4, F::V4},
         {{B::Silent}, {B::Refuses, 100ms}, {B::Connects, 10ms}}, {{0, 0ms}, {1, 250ms}, {2, 350ms}}, 2, 360ms,
         false, 0},
        {"v6 silent then v4", {F::V6, F::V6, F::V4}, {{B::Silent}, {B::Silent}, {B::Connects, 20ms}},
         {{0, 0ms}, {2, 250ms}}, 2, 270ms, false, 0},
        {"a slow first still wins when it connects first", {F::V4, F::V4}, {{B::Connects, 300ms}, {B::Connects, 100ms}},
         {{0, 0ms}, {1, 250ms}}, 0, 300ms, false, 0},
        {"all silent runs out of time", {F::V6, F::V4, F::V4}, {{B::Silent}, {B::Silent}, {B::Silent}},
         {{0, 0ms}, {1, 250ms}, {2, 500ms}}, std::nullopt, 30000ms, true, 0},
        {"all refused gives the last error", {F::V4, F::V4}, {{B::Refuses}, {B::Refuses, 5ms}},
         {{0, 0ms}, {1, 0ms}}, std::nullopt, 5ms, false, kRefused},
    };
    for (const auto& c : cases) {
        ScriptedAttempts attempts(c.script);
        const RaceResult result = RaceConnect(c.families, attempts, ScriptedAttempts::kStart + 30s);
        EXPECT_EQ(attempts.starts, c.starts) << c.name;
        EXPECT_EQ(result.winner, c.winner) << c.name;
        EXPECT_EQ(attempts.Elapsed(), c.settledAt) << c.name;
        EXPECT_EQ(result.timedOut, c.timedOut) << c.name;
        if (!c.winner) {
            EXPECT_EQ(result.lastError, c.lastError) << c.name;
        }
    }
}

TEST(ConnectRace, AHangingLookupIsAbandonedAtTheDeadline) {
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
    };
    // The lambda holds its own copy of the shared pointer, so the gate stays alive for the
    // abandoned work after RunUntil has returned.
    auto gate = std::make_shared<Gate>();
    // The work blocks until the gate opens, so only the 50 ms deadline can end this call, and
    // RunUntil then returns no value.
    const auto result = RunUntil<int>(
        [gate] {
            std::unique_lock lock(gate->lock);
            gate->changed.wait(lock, [&] { return gate->open; });
            return 1;
        },
        std::chrono::steady_clock::now() + 50ms);
    EXPECT_FALSE(result.has_value());
    {
        // Opening the gate after the deadline lets the abandoned work return instead of waiting
        // forever.
        std::lock_guard lock(gate->lock);
        gate->open = true;
    }
    gate->changed.notify_all();

    // A result that arrives in time is returned as is, and an exception thrown by the work reaches
    // the caller of RunUntil.
    EXPECT_EQ(RunUntil<int>([] { return 7; }, std::chrono::steady_clock::now() + 10s), 7);
    EXPECT_THROW(RunUntil<int>([]() -> int { throw std::runtime_error("no such host"); },
                               std::chrono::steady_clock::now() + 10s),
                 std::runtime_error);
}
