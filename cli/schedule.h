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
#include <memory>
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
    // one thread at a time (but while others check and deliver); it may
    // take its time (reading a sitemap), while the inputs found before are
    // checked and delivered.
    std::function<std::optional<Input>()> next;
    // How many inputs next() can give at once without waiting (at least
    // one is asked for anyway); null: none. Those are found together, for
    // fewer turns of the lock.
    std::function<std::size_t()> buffered;
    // Whether an input mostly waits (on the network) rather than using a
    // core; null: every input does.
    std::function<bool(const Input&)> waits;
    // Checks one input on a worker (numbered from 0 to jobs - 1, for state
    // of its own).
    std::function<Result(const Input&, unsigned)> work;
    // Takes one result, in the order of the inputs, by one thread at a
    // time.
    std::function<void(const Input&, Result&)> deliver;
    // Called on the calling thread about every tick while no result is
    // delivered, never while one is.
    std::function<void()> idle;
};

namespace detail {

// The threads of one run_in_order and what they share. Every field below
// the mutex is read and written under it, except that a slot's input and
// result belong to the one thread that owns the slot at the time: the
// worker that found the input until it is counted as found, the worker that
// took it until it is done, then the thread that delivers it.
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
            stop();
        }
        for (std::jthread& t : threads_) t.join();
    }

    // The calling thread starts the first worker, then waits for the end,
    // calling idle() about every tick when no one delivers, and delivering
    // what is ready then.
    void run() {
        std::unique_lock lock(m_);
        dispatch();
        const auto over = [&] { return failure_ || (exhausted_ && delivered_ == found_); };
        while (!over()) {
            if (caller_wake_.wait_for(lock, tick_, over) || delivering_) continue;
            delivering_ = true;
            lock.unlock();
            try {
                steps_.idle();
            } catch (...) {
                lock.lock();
                fail(std::current_exception());
                continue;
            }
            lock.lock();
            deliver(lock, false);
        }
        if (failure_) std::rethrow_exception(failure_);
        if (feed_failure_) std::rethrow_exception(feed_failure_);
    }

private:
    // Small, as there are as many as the window holds (thousands with a
    // large -j): the result, which may be large, is apart.
    struct Slot {
        std::optional<Input> input;
        std::unique_ptr<Result> result;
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
        ++waking_;
    }

    void stop() {
        stopping_ = true;
        for (Worker* w : idle_) wake(*w);
        idle_.clear();
    }

    void fail(std::exception_ptr failure) {
        if (!failure_) failure_ = failure;
        delivering_ = false;
        stop();
        caller_wake_.notify_one();
    }

    // The cores in use: by the inputs of CPU work being checked, by finding
    // inputs (walking a folder is CPU work too) and by delivering.
    unsigned cpu_used() const { return cpu_busy_ + (feeding_ ? 1 : 0) + (delivering_ ? 1 : 0); }

    bool can_take() const {
        if (taken_ == found_) return false;
        return !slots_[taken_ % limits_.window].cpu || cpu_used() < limits_.cpu;
    }

    // The inputs found ahead of the next to deliver, at most: the window's
    // share of each thread started, so that inputs that are CPU work, for
    // which only a few threads start whatever -j says, are not found and
    // held by thousands.
    std::size_t window() const {
        const std::size_t share = (limits_.window + limits_.jobs - 1) / limits_.jobs;
        return std::min(limits_.window, share * std::max<std::size_t>(threads_.size(), 1));
    }

    // Inputs are found when fewer than half the window wait to be taken, and
    // then until the window is full: found in large batches, they cost
    // fewer wake-ups than one by one as room is made.
    bool can_feed() const {
        return !feeding_ && !exhausted_ && found_ < delivered_ + window() &&
               found_ - taken_ < std::max<std::size_t>(1, window() / 2);
    }

    bool can_deliver() const { return !delivering_ && ready_ > 0; }

    // How many workers could start something now: inputs to take (those
    // that are CPU work no more than the free cores allow), and finding
    // inputs when no one does and a core is free for it (otherwise the next
    // worker done with its input finds them).
    std::size_t runnable() const {
        std::size_t n = 0;
        if (can_take()) {
            n = found_ - taken_;
            if (slots_[taken_ % limits_.window].cpu) n = std::min<std::size_t>(n, limits_.cpu - std::min(cpu_used(), limits_.cpu));
        }
        return n + (can_feed() && cpu_busy_ < limits_.cpu ? 1 : 0);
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
        }
        // A thread more than the cores is started only for an input that
        // waits (on the network): for CPU work the cores' threads are
        // enough, and one more would only sleep and wake in turn.
        const bool waits = can_take() && !slots_[taken_ % limits_.window].cpu;
        const std::size_t most = waits ? limits_.jobs : std::min(limits_.jobs, limits_.cpu);
        for (; n > 0 && threads_.size() < most; --n) {
            const auto number = static_cast<unsigned>(threads_.size());
            ++waking_;
            threads_.emplace_back([this, number] { work_on(number); });
        }
    }

    // A worker delivers the results that are ready, finds inputs when there
    // is room, checks them, and sleeps only when there is nothing it can
    // do: on small inputs, no thread waits for another to wake.
    void work_on(unsigned number) {
        Worker self;
        std::unique_lock lock(m_);
        --waking_;
        for (;;) {
            if (stopping_) return;
            if (can_deliver()) {
                delivering_ = true;
                deliver(lock, true);
            } else if (can_feed()) {
                feed(lock);
            } else if (can_take()) {
                check(number, lock);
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

    // Delivers the results ready in order, and those that become ready
    // meanwhile, by the thread that set delivering_. They are written
    // without the lock: no other thread touches their slots until they are
    // counted as delivered.
    void deliver(std::unique_lock<std::mutex>& lock, bool by_worker) {
        while (ready_ > 0 && !stopping_) {
            const std::size_t first = delivered_;
            const std::size_t n = ready_;
            lock.unlock();
            std::exception_ptr failure;
            std::size_t k = 0;
            for (; k < n; ++k) {
                Slot& slot = slots_[(first + k) % limits_.window];
                if (slot.failure) {
                    failure = slot.failure;
                    break;
                }
                try {
                    steps_.deliver(*slot.input, *slot.result);
                } catch (...) {
                    failure = std::current_exception();
                    break;
                }
                slot = Slot{};
            }
            lock.lock();
            if (failure) return fail(failure);
            delivered_ += n;
            ready_ -= n;
        }
        delivering_ = false;
        if (exhausted_ && delivered_ == found_) caller_wake_.notify_one();
        // There is room to find more inputs. A worker that delivered goes on
        // to something itself, so one fewer is woken for it; the calling
        // thread does not.
        if (by_worker) ++waking_;
        dispatch();
        if (by_worker) --waking_;
    }

    void check(unsigned number, std::unique_lock<std::mutex>& lock) {
        const std::size_t i = taken_++;
        Slot& slot = slots_[i % limits_.window];
        if (slot.cpu) ++cpu_busy_;
        // Someone else for the inputs after this one.
        dispatch();
        lock.unlock();
        try {
            slot.result = std::make_unique<Result>(steps_.work(*slot.input, number));
        } catch (...) {
            slot.failure = std::current_exception();
        }
        lock.lock();
        slot.done = true;
        if (slot.cpu) --cpu_busy_;
        while (delivered_ + ready_ < taken_ && slots_[(delivered_ + ready_) % limits_.window].done) ++ready_;
        // Whoever delivers next, this worker or the one delivering now,
        // takes this result; a core this worker freed is taken again by
        // itself.
    }

    // Finds inputs until the window is full or there are no more, each
    // given to a worker as soon as it is found: one at a time, or together
    // those that next() has at hand.
    void feed(std::unique_lock<std::mutex>& lock) {
        feeding_ = true;
        std::vector<std::pair<Input, bool>> found;
        while (!stopping_ && found_ < delivered_ + window()) {
            const std::size_t room = delivered_ + window() - found_;
            lock.unlock();
            std::exception_ptr failure;
            bool more = true;
            try {
                const std::size_t most = std::min(room, std::max<std::size_t>(1, steps_.buffered ? steps_.buffered() : 0));
                while (found.size() < most) {
                    std::optional<Input> input = steps_.next();
                    if (!input) {
                        more = false;
                        break;
                    }
                    const bool cpu = steps_.waits && !steps_.waits(*input);
                    found.emplace_back(std::move(*input), cpu);
                }
            } catch (...) {
                failure = std::current_exception();
                more = false;
            }
            lock.lock();
            for (auto& [input, cpu] : found) {
                Slot& slot = slots_[found_ % limits_.window];
                slot.input = std::move(input);
                slot.cpu = cpu;
                ++found_;
            }
            found.clear();
            if (!more) {
                exhausted_ = true;
                feed_failure_ = failure;
                if (delivered_ == found_) caller_wake_.notify_one();
            }
            dispatch();
            if (!more) break;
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
    std::size_t delivered_ = 0;  // results delivered
    std::size_t ready_ = 0;      // results done in order after those delivered
    unsigned cpu_busy_ = 0;      // inputs of CPU work being checked
    bool feeding_ = false;       // a worker is finding inputs
    bool exhausted_ = false;     // no more inputs to find
    bool delivering_ = false;    // a thread is delivering, or calling idle()
    std::exception_ptr feed_failure_;
    std::exception_ptr failure_;  // from work() or deliver(): the run stops
    bool stopping_ = false;
    std::vector<Worker*> idle_;  // the last one asleep is woken first
    unsigned waking_ = 0;        // woken or started, not yet running
    std::condition_variable caller_wake_;
    std::vector<std::jthread> threads_;
};

}  // namespace detail

// Checks the inputs that steps.next() finds, on up to limits.jobs threads,
// started as they are needed, and hands each result to steps.deliver(), in
// the order of the inputs, as soon as it and every one before it are done:
// by one thread at a time (the worker that finished the next result, or the
// calling thread when it wakes), never two at once. Inputs are found in
// order while others are checked, and never more than limits.window ahead
// of the next one to be delivered, so that at most that many inputs and
// results are held at once however many there are. A worker goes from one
// thing to the next without waiting for another; a sleeping one is woken
// only when there is something it can do. With one job, everything runs on
// the calling thread. An exception from work() is thrown again by
// run_in_order in the place of its result (the results before it
// delivered, none after it), one from deliver() as soon as it happens, and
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
        [&] { return count - next; }, nullptr, [&](const std::size_t& i, unsigned worker) { return work(i, worker); },
        [&](const std::size_t& i, Result& r) { deliver(i, r); }, idle};
    run_in_order(steps, Limits{count <= 1 ? 1 : jobs, window, 0}, tick);
}

}  // namespace quorvel::cli

#endif
