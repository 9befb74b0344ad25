// Checking many inputs on several threads while writing their results in
// the order of the inputs.
#ifndef QUORVEL_CLI_SCHEDULE_H
#define QUORVEL_CLI_SCHEDULE_H

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvel::cli {

// Runs work(i, worker) for every i from 0 to count - 1 on `jobs` threads
// (worker is the thread's number, from 0 to jobs - 1, for state of its own),
// and hands each result to deliver(i, result) on the calling thread, in the
// order of i, as soon as it and every one before it are done. Inputs are
// taken in order, and never more than `window` ahead of the next one to be
// delivered, so that at most `window` results are held at once however
// many inputs there are. While it waits, the calling thread calls idle()
// about every `tick`. With one job or one input, everything runs on the
// calling thread. An exception from work() is thrown again by run_in_order
// in the place of its result.
template <class Result>
void run_in_order(std::size_t count, unsigned jobs, std::size_t window,
                  const std::function<Result(std::size_t, unsigned)>& work,
                  const std::function<void(std::size_t, Result&)>& deliver, const std::function<void()>& idle,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(100)) {
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result r = work(i, 0);
            deliver(i, r);
        }
        return;
    }
    if (window < jobs) window = jobs;
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done = false;
    };
    std::vector<Slot> slots(window);
    std::mutex m;
    std::condition_variable result_ready;
    std::condition_variable room;
    std::size_t next_to_take = 0;
    std::size_t delivered = 0;
    bool stopping = false;
    // Who sleeps, so that only a wake-up someone waits for is sent: with
    // thousands of small inputs, needless ones cost more than the inputs.
    // The calling thread is woken to write results when half the window is
    // ready in order, when a worker waits for room, or at the end, rather
    // than for each result.
    bool caller_waits = false;
    unsigned workers_wait = 0;
    const auto ready_in_order = [&] {
        std::size_t n = 0;
        while (delivered + n < next_to_take && slots[(delivered + n) % window].done) ++n;
        return n;
    };
    const auto caller_is_due = [&] {
        if (!caller_waits || !slots[delivered % window].done) return false;
        return workers_wait > 0 || next_to_take >= count || ready_in_order() >= window / 2;
    };

    const auto worker = [&](unsigned number) {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(m);
                const auto can_take = [&] {
                    return stopping || next_to_take >= count || next_to_take < delivered + window;
                };
                if (!can_take()) {
                    ++workers_wait;
                    if (caller_is_due()) result_ready.notify_one();
                    room.wait(lock, can_take);
                    --workers_wait;
                }
                if (stopping || next_to_take >= count) return;
                i = next_to_take++;
            }
            Slot done;
            try {
                done.result.emplace(work(i, number));
            } catch (...) {
                done.failure = std::current_exception();
            }
            done.done = true;
            bool wake = false;
            {
                std::lock_guard lock(m);
                slots[i % window] = std::move(done);
                wake = caller_is_due();
            }
            if (wake) result_ready.notify_one();
        }
    };
    std::vector<std::jthread> threads;
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
    threads.reserve(n);
    // Whatever happens on this thread, the workers are told to stop before
    // they are joined.
    struct Stop {
        std::mutex& m;
        bool& stopping;
        std::condition_variable& room;
        ~Stop() {
            {
                std::lock_guard lock(m);
                stopping = true;
            }
            room.notify_all();
        }
    };
    for (unsigned t = 0; t < n; ++t) threads.emplace_back(worker, t);
    const Stop stop{m, stopping, room};
    while (delivered < count) {
        Slot slot;
        bool wake = false;
        {
            std::unique_lock lock(m);
            Slot& next = slots[delivered % window];
            if (!next.done) {
                caller_waits = true;
                const bool ready = result_ready.wait_for(lock, tick, [&] { return next.done; });
                caller_waits = false;
                if (!ready) {
                    lock.unlock();
                    idle();
                    continue;
                }
            }
            slot = std::move(next);
            next = Slot{};
            ++delivered;
            wake = workers_wait > 0;
        }
        const std::size_t i = delivered - 1;
        if (wake) room.notify_all();
        if (slot.failure) std::rethrow_exception(slot.failure);
        deliver(i, *slot.result);
    }
}

}  // namespace quorvel::cli

#endif
