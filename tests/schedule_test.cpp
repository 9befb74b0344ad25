// Tests of the scheduling of many inputs on several threads: results come
// back in the order of the inputs, at most a window of them held at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "progress.h"
#include "schedule.h"

using quorvel::cli::Limits;
using quorvel::cli::run_in_order;
using quorvel::cli::Steps;

namespace {

// Inputs whose work takes uneven times, so that later ones often finish
// first.
std::chrono::microseconds uneven(std::size_t i) { return std::chrono::microseconds((i * 7919) % 13 * 150); }

TEST(Schedule, ResultsComeInInputOrderOneAtATimeWithinTheWindow) {
    for (const unsigned jobs : {1u, 2u, 3u, 8u}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{200}}) {
            const std::size_t window = 2 * jobs;
            std::atomic<std::size_t> taken{0};
            std::atomic<unsigned> busiest_worker{0};
            std::vector<std::size_t> order;
            std::atomic<bool> delivering{false};
            bool one_at_a_time = true;
            std::size_t most_held = 0;
            run_in_order<std::size_t>(
                count, jobs, window,
                [&](std::size_t i, unsigned worker) {
                    ++taken;
                    unsigned seen = busiest_worker.load();
                    while (worker > seen && !busiest_worker.compare_exchange_weak(seen, worker)) {
                    }
                    std::this_thread::sleep_for(uneven(i));
                    return i * i;
                },
                [&](std::size_t i, std::size_t& result) {
                    EXPECT_EQ(result, i * i);
                    one_at_a_time = !delivering.exchange(true) && one_at_a_time;
                    order.push_back(i);
                    // Taken, not yet handed over: at most the window.
                    most_held = std::max(most_held, taken.load() - order.size());
                    std::this_thread::sleep_for(uneven(i) / 4);
                    delivering = false;
                },
                [] {},
                // No waking on a timer: a result that no worker wakes the
                // caller for would hang the test.
                std::chrono::hours(1));
            std::vector<std::size_t> want(count);
            for (std::size_t i = 0; i < count; ++i) want[i] = i;
            EXPECT_EQ(order, want) << jobs << " jobs, " << count << " inputs";
            EXPECT_TRUE(one_at_a_time);
            EXPECT_LE(most_held, window) << jobs << " jobs";
            EXPECT_LT(busiest_worker.load(), jobs);
        }
    }
}

// An exception from one input's work comes out in that input's place: the
// results before it are delivered, none after it.
TEST(Schedule, AnExceptionComesOutInItsPlace) {
    for (const unsigned jobs : {1u, 4u}) {
        std::vector<std::size_t> order;
        EXPECT_THROW(run_in_order<int>(
                         50, jobs, 8,
                         [](std::size_t i, unsigned) {
                             std::this_thread::sleep_for(uneven(i));
                             if (i == 20) throw std::runtime_error("input 20");
                             return 0;
                         },
                         [&](std::size_t i, int&) { order.push_back(i); }, [] {}),
                     std::runtime_error);
        ASSERT_EQ(order.size(), 20u) << jobs;
        EXPECT_EQ(order.back(), 19u);
        // One from deliver() stops the run there.
        order.clear();
        EXPECT_THROW(run_in_order<int>(
                         50, jobs, 8, [](std::size_t, unsigned) { return 0; },
                         [&](std::size_t i, int&) {
                             if (i == 10) throw std::runtime_error("writing 10");
                             order.push_back(i);
                         },
                         [] {}),
                     std::runtime_error);
        EXPECT_EQ(order.size(), 10u) << jobs;
    }
}

// Waits, up to a minute, for a condition another thread makes true; false
// when it never did, which only a fault explains (a minute is no measure of
// speed, only a bound so that a fault fails the test rather than hangs it).
class Signal {
public:
    void raise(int n = 1) {
        {
            std::lock_guard lock(m_);
            count_ += n;
        }
        changed_.notify_all();
    }
    bool wait_for_count(int n) {
        std::unique_lock lock(m_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return count_ >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    int count_ = 0;
};

// While the next result is slow to come, the calling thread is woken to
// show progress: the first input is done only once the calling thread has
// been woken five times while it waited for it.
TEST(Schedule, TheCallerIsWokenWhileItWaits) {
    Signal ticked;
    bool woken = false;
    run_in_order<int>(
        4, 2, 4,
        [&](std::size_t i, unsigned) {
            if (i == 0) woken = ticked.wait_for_count(5);
            return 0;
        },
        [](std::size_t, int&) {}, [&] { ticked.raise(); }, std::chrono::milliseconds(10));
    EXPECT_TRUE(woken);
}

// The calling thread delivers too, when it wakes and no worker does; the
// room it makes is given to a worker, so that the run goes on. With a tick
// of a millisecond it wakes often; a run that stalled would hang the test
// (which ctest ends after its timeout).
TEST(Schedule, RoomMadeByTheCallingThreadIsUsed) {
    for (int run = 0; run < 50; ++run) {
        const unsigned jobs = 2 + run % 3;
        std::size_t delivered = 0;
        run_in_order<std::size_t>(
            3000, jobs, jobs,
            [](std::size_t i, unsigned) {
                if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(1500));
                return i;
            },
            [&](std::size_t i, std::size_t& r) {
                EXPECT_EQ(r, i);
                EXPECT_EQ(i, delivered);
                ++delivered;
            },
            [] {}, std::chrono::milliseconds(1));
        ASSERT_EQ(delivered, 3000u) << run;
    }
}

// Inputs are found while those found before are checked and delivered: the
// next() that finds input 6 goes on only once input 2 has been delivered,
// which a run that found every input first would never do. The results
// still come in order, from workers numbered below the jobs.
TEST(Schedule, InputsAreFoundWhileOthersAreCheckedAndDelivered) {
    for (const unsigned jobs : {1u, 2u, 5u}) {
        Signal delivered_two;
        bool waited = true;
        std::size_t next = 0;
        std::vector<std::string> order;
        unsigned busiest = 0;
        std::mutex busiest_mutex;
        const Steps<std::size_t, std::string> steps{
            [&]() -> std::optional<std::size_t> {
                if (next == 6 && jobs > 1) waited = delivered_two.wait_for_count(1) && waited;
                if (next == 10) return std::nullopt;
                return next++;
            },
            nullptr, nullptr,
            [&](const std::size_t& i, unsigned worker) {
                std::lock_guard lock(busiest_mutex);
                busiest = std::max(busiest, worker);
                return std::to_string(i);
            },
            [&](const std::size_t& i, std::string& r) {
                EXPECT_EQ(r, std::to_string(i));
                order.push_back(r);
                if (i == 2) delivered_two.raise();
            },
            [] {}};
        // No delivering on a timer: a worker must deliver while next()
        // waits.
        run_in_order(steps, Limits{jobs, 8, 0}, std::chrono::hours(1));
        EXPECT_TRUE(waited) << jobs;
        EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})) << jobs;
        EXPECT_LT(busiest, jobs);
    }
}

// Inputs that wait run as many at once as there are jobs: each waits here
// until all four are under way. Inputs that are CPU work run no more at once
// than the limit allows, and no more threads are started for them than can
// work.
TEST(Schedule, WaitingInputsRunJobsAtOnceAndCpuWorkOnlyAsManyAsTheCoresAllow) {
    Signal started;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::mutex workers_mutex;
    std::set<unsigned> workers;
    std::size_t next = 0;
    std::vector<int> all_four_ran(8, 0);  // not bits: each is written by its own thread
    const Steps<std::size_t, int> steps{
        [&]() -> std::optional<std::size_t> {
            if (next == 208) return std::nullopt;
            return next++;
        },
        // Found one at a time; the first 8 wait, the other 200 are CPU work.
        nullptr,
        [](const std::size_t& i) { return i < 8; },
        [&](const std::size_t& i, unsigned worker) {
            {
                std::lock_guard lock(workers_mutex);
                workers.insert(worker);
            }
            if (i < 8) {
                started.raise();
                all_four_ran[i] = started.wait_for_count(4 * static_cast<int>(i / 4 + 1));
                return 0;
            }
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(uneven(i));
            --running;
            return 0;
        },
        [](const std::size_t&, int&) {}, [] {}};
    run_in_order(steps, Limits{4, 32, 2}, std::chrono::hours(1));
    EXPECT_EQ(all_four_ran, std::vector<int>(8, 1));
    EXPECT_LE(most.load(), 2);
    EXPECT_LE(workers.size(), 4u);

    // CPU work alone on 16 jobs and 2 cores: two to check and one to find.
    workers.clear();
    most = 0;
    next = 8;
    run_in_order(steps, Limits{16, 128, 2}, std::chrono::hours(1));
    EXPECT_LE(most.load(), 2);
    EXPECT_LE(workers.size(), 3u);
}

// An exception from next() comes out after the results of every input
// found before it.
TEST(Schedule, AnExceptionFindingInputsComesOutAfterThoseFound) {
    for (const unsigned jobs : {1u, 3u}) {
        std::size_t next = 0;
        std::vector<std::size_t> order;
        const Steps<std::size_t, int> steps{
            [&]() -> std::optional<std::size_t> {
                if (next == 30) throw std::runtime_error("cannot find input 30");
                return next++;
            },
            nullptr, nullptr,
            [](const std::size_t& i, unsigned) {
                std::this_thread::sleep_for(uneven(i));
                return 0;
            },
            [&](const std::size_t& i, int&) { order.push_back(i); }, [] {}};
        EXPECT_THROW(run_in_order(steps, Limits{jobs, 8, 0}), std::runtime_error) << jobs;
        ASSERT_EQ(order.size(), 30u) << jobs;
        EXPECT_EQ(order.back(), 29u);
    }
}

// The progress line's text: the pages found so far, the sitemaps when there
// are any, and the time left only once every input is found.
TEST(Progress, TextSaysWhatIsKnown) {
    using quorvel::cli::Listing;
    const struct {
        std::size_t done;
        Listing listing;
        double seconds;
        const char* text;
    } cases[] = {
        {0, {340, true, 0, 0}, 0, "0/340 pages"},
        {12, {340, true, 0, 0}, 2, "12/340 pages, 6.0 pages/s, 55 s left"},
        {340, {340, true, 0, 0}, 10, "340/340 pages, 34.0 pages/s"},
        {12, {340, false, 0, 0}, 2, "12/340 pages, 6.0 pages/s"},
        {0, {0, false, 1, 0}, 1, "0/0 pages, 0/1 sitemaps"},
        {12, {340, false, 50, 3}, 2, "12/340 pages, 3/50 sitemaps, 6.0 pages/s"},
        {12, {340, true, 50, 50}, 2, "12/340 pages, 50/50 sitemaps, 6.0 pages/s, 55 s left"},
        {1, {7201, true, 0, 0}, 1, "1/7201 pages, 1.0 pages/s, 2 h 0 min left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quorvel::cli::progress_text(c.done, c.listing, std::chrono::duration<double>(c.seconds)), c.text);
    }
}

}  // namespace
