// Checking many inputs on several threads while writing their results in
// the order of the inputs, as the inputs are found.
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

// How much run_in_order does at once.
struct Limits {
    // Threads that check inputs, at most: also the inputs that wait on the
    // network at once.
    unsigned jobs = 1;
    // Inputs found ahead of the next result to write, at most (at least
    // `jobs`): the results held at once never outnumber it.
    std::size_t window = 1;
    // Inputs that are CPU work checked at once, at most (0: `jobs`). More
    // than there are cores only take turns on them, and each turn costs a
    // switch between threads and the caches they warmed.
    unsigned cpu = 0;
};

// What run_in_order does with its inputs.
template <class Input, class Result>
struct Steps {
    // The next input, in order, or none when there are no more. Called by
    // one thread at a time, never while results are written; it may take
    // its time (reading a sitemap), while the inputs found before are
    // checked.
    std::function<std::optional<Input>()> next;
    // Whether an input mostly waits (on the network) rather than using a
    // core; null: every input does.
    std::function<bool(const Input&)> waits;
    // Checks one input on a worker (numbered from 0 to jobs - 1, for state
    // of its own).
    std::function<Result(const Input&, unsigned)> work;
    // Takes one result, on the calling thread, in the order of the inputs.
    std::function<void(const Input&, Result&)> deliver;
    // Called about every tick while the calling thread waits.
    std::function<void()> idle;
};

namespace detail {

// The threads of one run_in_order and what they share. Every field below
// the mutex is read and written under it, except that a slot's input and
// result belong to the one thread that owns the slot at the time: the
// thread that found the input until it is counted as found, the worker that
// took it until it is done, then the calling thread until it is delivered.
template <class Input, class Result>
class InOrder {
public:
    InOrder(const Steps<Input, Result>& steps, Limits limits, std::chrono::milliseconds tick)
        : steps_(steps), limits_(limits), tick_(tick) {
        limits_.jobs = std::max(1u, limits_.jobs);
        limits_.window = std::max<std::size_t>(limits_.window, limits_.jobs);
        if (limits_.cpu == 0 || limits_.cpu > limits_.jobs) limits_.cpu = limits_.jobs;
        slots_.resize(limits_.window);
        threads_.reserve(limits_.jobs);
    }

    InOrder(const InOrder&) = delete;
    InOrder& operator=(const InOrder&) = delete;

    // The workers are told to stop, then joined, whatever happened on the
    // calling thread.
    ~InOrder() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
            for (Worker* w : idle_) {
                wake(*w);
                ++waking_;
            }
            idle_.clear();
        }
        for (std::jthread& t : threads_) t.join();
    }

    void run() {
        std::unique_lock lock(m_);
        dispatch();
        for (;;) {
            if (ready_ == 0) {
                if (exhausted_ && delivered_ == found_) break;
                caller_waits_ = true;
                const bool woken = caller_wake_.wait_for(
                    lock, tick_, [&] { return ready_ > 0 || (exhausted_ && delivered_ == found_); });
                caller_waits_ = false;
                if (!woken) {
                    lock.unlock();
                    steps_.idle();
                    lock.lock();
                }
                continue;
            }
            // The results ready in order are written without the lock: no
            // other thread touches their slots until they are counted as
            // delivered.
            const std::size_t first = delivered_;
            const std::size_t n = ready_;
            lock.unlock();
            for (std::size_t k = 0; k < n; ++k) {
                Slot& slot = slots_[(first + k) % limits_.window];
                if (slot.failure) std::rethrow_exception(slot.failure);
                steps_.deliver(*slot.input, *slot.result);
                slot = Slot{};
            }
            lock.lock();
            delivered_ += n;
            ready_ -= n;
            // There is room to find more inputs.
            dispatch();
        }
        if (feed_failure_) std::rethrow_exception(feed_failure_);
    }

private:
    struct Slot {
        std::optional<Input> input;
        std::optional<Result> result;
        std::exception_ptr failure;
        bool cpu = false;
        bool done = false;
    };
    // A worker asleep, woken by the thread that gives it something to do:
    // one condition each, so that no other worker wakes for nothing.
    struct Worker {
        std::condition_variable wake;
        bool woken = false;
    };

    void wake(Worker& w) {
        w.woken = true;
        w.wake.notify_one();
    }

    bool can_take() const {
        if (taken_ == found_) return false;
        return !slots_[taken_ % limits_.window].cpu || cpu_busy_ < limits_.cpu;
    }

    bool can_feed() const { return !feeding_ && !exhausted_ && found_ < delivered_ + limits_.window; }

    // How many workers could start something now: inputs to take (those
    // that are CPU work no more than the free cores allow), and finding
    // inputs when no one does.
    std::size_t runnable() const {
        std::size_t n = 0;
        if (can_take()) {
            n = found_ - taken_;
            if (slots_[taken_ % limits_.window].cpu) n = std::min<std::size_t>(n, limits_.cpu - cpu_busy_);
        }
        return n + (can_feed() ? 1 : 0);
    }

    // Wakes, or else starts, as many workers as can start something and are
    // not already on their way, and no more.
    void dispatch() {
        if (stopping_) return;
        std::size_t n = runnable();
        n = n > waking_ ? n - waking_ : 0;
        for (; n > 0 && !idle_.empty(); --n) {
            wake(*idle_.back());
            idle_.pop_back();
            ++waking_;
        }
        for (; n > 0 && threads_.size() < limits_.jobs; --n) {
            const auto number = static_cast<unsigned>(threads_.size());
            ++waking_;
            threads_.emplace_back([this, number] { work_on(number); });
        }
    }

    // The calling thread is woken when the next result is ready and writing
    // it helps: a good part of the window is ready, the window is full, or
    // nothing else is being checked (the next input is slow to be found, or
    // this was the last).
    bool caller_is_due() const {
        if (!caller_waits_ || ready_ == 0) return false;
        return ready_ >= limits_.window / 2 || found_ >= delivered_ + limits_.window || in_flight_ == 0;
    }

    void work_on(unsigned number) {
        Worker self;
        std::unique_lock lock(m_);
        --waking_;
        for (;;) {
            if (stopping_) return;
            if (can_take()) {
                check(number, lock);
            } else if (can_feed()) {
                feed(lock);
            } else if (exhausted_ && taken_ == found_) {
                return;
            } else {
                idle_.push_back(&self);
                self.wake.wait(lock, [&] { return self.woken; });
                self.woken = false;
                --waking_;
            }
        }
    }

    void check(unsigned number, std::unique_lock<std::mutex>& lock) {
        const std::size_t i = taken_++;
        Slot& slot = slots_[i % limits_.window];
        if (slot.cpu) ++cpu_busy_;
        ++in_flight_;
        // Someone else for the inputs after this one.
        dispatch();
        lock.unlock();
        try {
            slot.result.emplace(steps_.work(*slot.input, number));
        } catch (...) {
            slot.failure = std::current_exception();
        }
        lock.lock();
        slot.done = true;
        --in_flight_;
        if (slot.cpu) --cpu_busy_;
        while (delivered_ + ready_ < taken_ && slots_[(delivered_ + ready_) % limits_.window].done) ++ready_;
        if (caller_is_due()) caller_wake_.notify_one();
        // A core this worker freed is taken again by itself, next.
    }

    // Finds inputs until the window is full or there are no more, one at a
    // time, each given to a worker as soon as it is found.
    void feed(std::unique_lock<std::mutex>& lock) {
        feeding_ = true;
        while (!stopping_ && found_ < delivered_ + limits_.window) {
            lock.unlock();
            std::optional<Input> input;
            std::exception_ptr failure;
            bool cpu = false;
            try {
                input = steps_.next();
                cpu = input && steps_.waits && !steps_.waits(*input);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (!input) {
                exhausted_ = true;
                feed_failure_ = failure;
                if (caller_waits_) caller_wake_.notify_one();
                break;
            }
            Slot& slot = slots_[found_ % limits_.window];
            slot.input = std::move(input);
            slot.cpu = cpu;
            ++found_;
            dispatch();
        }
        feeding_ = false;
    }

    const Steps<Input, Result>& steps_;
    Limits limits_;
    const std::chrono::milliseconds tick_;
    std::vector<Slot> slots_;

    std::mutex m_;
    std::size_t found_ = 0;      // inputs found
    std::size_t taken_ = 0;      // inputs taken by a worker
    std::size_t delivered_ = 0;  // results written
    std::size_t ready_ = 0;      // results done in order after those written
    unsigned in_flight_ = 0;     // inputs being checked
    unsigned cpu_busy_ = 0;      // of which CPU work
    bool feeding_ = false;       // a worker is finding inputs
    bool exhausted_ = false;     // no more inputs to find
    std::exception_ptr feed_failure_;
    bool stopping_ = false;
    std::vector<Worker*> idle_;  // the last one asleep is woken first
    unsigned waking_ = 0;        // woken or started, not yet running
    bool caller_waits_ = false;
    std::condition_variable caller_wake_;
    std::vector<std::jthread> threads_;
};

}  // namespace detail

// Checks the inputs that steps.next() finds, on up to limits.jobs threads,
// started as they are needed, and hands each result to steps.deliver() on
// the calling thread, in the order of the inputs, as soon as it and every
// one before it are done. Inputs are found in order while others are
// checked, and never more than limits.window ahead of the next one to be
// delivered, so that at most that many inputs and results are held at once
// however many there are. A worker done with an input takes the next
// itself; a sleeping one is woken only when there is something it can do.
// With one job, everything runs on the calling thread. An exception from
// work() is thrown again by run_in_order in the place of its result, and
// one from next() after the results of the inputs found before.
template <class Input, class Result>
void run_in_order(const Steps<Input, Result>& steps, Limits limits,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(100)) {
    if (limits.jobs <= 1) {
        while (std::optional<Input> input = steps.next()) {
            Result r = steps.work(*input, 0);
            steps.deliver(*input, r);
        }
        return;
    }
    detail::InOrder<Input, Result>(steps, limits, tick).run();
}

// The same for the inputs 0 to count - 1, each to check with work(i,
// worker). With one input too, everything runs on the calling thread.
template <class Result>
void run_in_order(std::size_t count, unsigned jobs, std::size_t window,
                  const std::function<Result(std::size_t, unsigned)>& work,
                  const std::function<void(std::size_t, Result&)>& deliver, const std::function<void()>& idle,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(100)) {
    std::size_t next = 0;
    const Steps<std::size_t, Result> steps{
        [&]() -> std::optional<std::size_t> {
            if (next == count) return std::nullopt;
            return next++;
        },
        nullptr, [&](const std::size_t& i, unsigned worker) { return work(i, worker); },
        [&](const std::size_t& i, Result& r) { deliver(i, r); }, idle};
    run_in_order(steps, Limits{count <= 1 ? 1 : jobs, window, 0}, tick);
}

}  // namespace quorvel::cli

#endif
