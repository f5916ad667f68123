// Work on many inputs at once, with the results taken in the inputs' order:
// what a run prints and writes is the same for any number of jobs. These
// are the jobs as threads of one process; ProcessPool.h runs them as
// processes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What producing one result gave: the result, or what it raised.
template <class Result>
struct Outcome {
    std::optional<Result> value;
    std::exception_ptr error;

    // The result, or what producing it raised, raised again here.
    Result& Get()
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

// Calls produce(k) for each k below count, on up to threads threads, and
// consume(k, outcome) on the calling thread in the order of k. No more than
// a window of results waits for its turn, so memory stays bounded however
// many inputs there are; a producer waits while the window is full. With
// one thread, or one input, no thread is started.
template <class Result>
void RunInOrder(std::size_t count, unsigned threads, const std::function<Result(std::size_t)>& produce,
                const std::function<void(std::size_t, Outcome<Result>&)>& consume)
{
    const auto outcomeOf = [&](std::size_t k) {
        Outcome<Result> outcome;
        try {
            outcome.value.emplace(produce(k));
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    if (threads <= 1 || count <= 1) {
        for (std::size_t k = 0; k < count; ++k) {
            Outcome<Result> outcome = outcomeOf(k);
            consume(k, outcome);
        }
        return;
    }
    const std::size_t window = std::size_t{threads} * 16;
    std::vector<std::optional<Outcome<Result>>> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;      // the next input to produce
    std::size_t consumed = 0;  // the inputs consumed so far
    const auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return next >= count || next < consumed + window; });
            if (next >= count)
                return;
            const std::size_t k = next++;
            lock.unlock();
            Outcome<Result> outcome = outcomeOf(k);
            lock.lock();
            slots[k % window].emplace(std::move(outcome));
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back(work);
    try {
        for (std::size_t k = 0; k < count; ++k) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slots[k % window].has_value(); });
            Outcome<Result> outcome = std::move(*slots[k % window]);
            slots[k % window].reset();
            consumed = k + 1;
            changed.notify_all();
            lock.unlock();
            consume(k, outcome);
        }
    } catch (...) {
        // A consumer that raises ends the run: the producers stop at once.
        {
            std::lock_guard lock(mutex);
            next = count;
        }
        changed.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        throw;
    }
    for (std::thread& worker : workers)
        worker.join();
}
