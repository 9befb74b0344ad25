// Tests of the scheduling of many inputs on several threads: results come
// back in the order of the inputs, at most a window of them held at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "schedule.h"

using quorvel::cli::run_in_order;

namespace {

// Inputs whose work takes uneven times, so that later ones often finish
// first.
std::chrono::microseconds uneven(std::size_t i) { return std::chrono::microseconds((i * 7919) % 13 * 150); }

TEST(Schedule, ResultsComeInInputOrderOnTheCallingThreadWithinTheWindow) {
    for (const unsigned jobs : {1u, 2u, 3u, 8u}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{200}}) {
            const std::size_t window = 2 * jobs;
            std::atomic<std::size_t> taken{0};
            std::atomic<unsigned> busiest_worker{0};
            std::vector<std::size_t> order;
            const auto caller = std::this_thread::get_id();
            bool on_caller = true;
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
                    on_caller = on_caller && std::this_thread::get_id() == caller;
                    order.push_back(i);
                    // Taken, not yet handed over: at most the window.
                    most_held = std::max(most_held, taken.load() - order.size());
                },
                [] {},
                // No waking on a timer: a result that no worker wakes the
                // caller for would hang the test.
                std::chrono::hours(1));
            std::vector<std::size_t> want(count);
            for (std::size_t i = 0; i < count; ++i) want[i] = i;
            EXPECT_EQ(order, want) << jobs << " jobs, " << count << " inputs";
            EXPECT_TRUE(on_caller);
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
    }
}

// While the next result is slow to come, the calling thread is woken to
// show progress.
TEST(Schedule, TheCallerIsWokenWhileItWaits) {
    int ticks = 0;
    run_in_order<int>(
        4, 2, 4,
        [](std::size_t i, unsigned) {
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(120));
            return 0;
        },
        [](std::size_t, int&) {}, [&] { ++ticks; }, std::chrono::milliseconds(10));
    EXPECT_GE(ticks, 5);
}

}  // namespace
