// Work on many inputs at once, taken in order: every result and every
// failure reaches the consumer in the order of its input, of the same kind
// and text, in threads and in worker processes alike.
#include "OrderedWork.h"
#ifndef _WIN32
#include "ProcessPool.h"
#endif

#include "Exceptions.h"
#include "WorkInputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using Runner = void (*)(std::size_t, unsigned, const std::function<std::string(std::size_t)>&,
                        const std::function<void(std::size_t, Outcome<std::string>&)>&);

// Runs 5000 inputs through the given runner and recomputes each expected value with ProduceInput.
// Get returns the value or raises the carried failure again, so the catch that is reached shows
// which kind arrived.
void ExpectEveryInputInOrder(Runner run, unsigned workers)
{
    constexpr std::size_t count = 5000;
    std::size_t next = 0;
    run(count, workers, ProduceInput, [&](std::size_t k, Outcome<std::string>& outcome) {
        // The counter moves on with each call, so a skipped, repeated or swapped input fails here.
        // The check after the run finds inputs missing at the end.
        ASSERT_EQ(k, next++);
        try {
            EXPECT_EQ(outcome.Get(), ProduceInput(k)) << k;
        } catch (const EOSError& error) {
            EXPECT_EQ(k % 97, 5u) << k;
            EXPECT_EQ(error.ErrorCode, 5);
            EXPECT_STREQ(error.what(), "System Error.  Code: 5.\nAccess is denied");
        } catch (const std::bad_alloc&) {
            // This must stand before the std::exception handler, which would also take a
            // bad_alloc.
            EXPECT_EQ(k % 89, 3u) << k;
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), "Stream read error " + std::to_string(k));
        }
    });
    EXPECT_EQ(next, count);
}

TEST(OrderedWork, ThreadsGiveEveryResultAndFailureInOrder)
{
    for (const unsigned threads : {1u, 2u, 8u, 33u})
        ExpectEveryInputInOrder(RunInOrder<std::string>, threads);
}

TEST(OrderedWork, ThreadsRunAheadByAWindowAtMost)
{
    std::atomic<std::size_t> produced{0};
    constexpr unsigned threads = 4;
    // Before input k is consumed, k + 1 results are due and at most 16 per thread may lie ahead:
    // with 4 threads, input 0 sees 65 at most.
    RunInOrder<std::size_t>(
        2000, threads, [&](std::size_t k) { return ++produced, k; },
        [&](std::size_t k, Outcome<std::size_t>&) { EXPECT_LE(produced.load(), k + 1 + threads * 16); });
}

TEST(OrderedWork, AConsumerThatRaisesStopsTheWorkers)
{
    std::atomic<std::size_t> produced{0};
    EXPECT_THROW(RunInOrder<int>(
                     100000, 4, [&](std::size_t) { return ++produced, 0; },
                     [](std::size_t k, Outcome<int>&) {
                         if (k == 10)
                             throw std::runtime_error("stop");
                     }),
                 std::runtime_error);
    // By the window above, about 75 inputs are started when input 10 raises; 1000 leaves ample
    // slack.
    EXPECT_LT(produced.load(), 1000u);
}

#ifndef _WIN32
TEST(OrderedWork, WorkerProcessesGiveEveryResultAndFailureInOrder)
{
    // Worker processes are refused while another thread runs, so the threads of earlier runs must
    // have ended by now.
    for (const unsigned processes : {1u, 2u, 8u})
        ExpectEveryInputInOrder(RunInOrderInProcesses<std::string>, processes);
    // The other results that the modes send: tables, bytes and a yes.
    std::vector<RGBQUAD> tables;
    // Every fifth table is empty and must arrive as such. The first byte wraps at 256: input 299
    // gives four entries starting with 43.
    RunInOrderInProcesses<std::vector<RGBQUAD>>(
        300, 3,
        [](std::size_t k) {
            return std::vector<RGBQUAD>(k % 5, RGBQUAD{std::uint8_t(k), 2, 3, 4});
        },
        [&](std::size_t k, Outcome<std::vector<RGBQUAD>>& outcome) {
            EXPECT_EQ(outcome.Get(), std::vector<RGBQUAD>(k % 5, RGBQUAD{std::uint8_t(k), 2, 3, 4}));
        });
    RunInOrderInProcesses<bool>(
        200, 4, [](std::size_t) { return true; },
        [](std::size_t, Outcome<bool>& outcome) { EXPECT_TRUE(outcome.Get()); });
}
#endif

}  // namespace
