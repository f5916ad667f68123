// The jobs as worker processes, where they differ from threads: a worker
// that dies, a consumer that raises while the workers run, and the one
// thread that fork needs.
#include "ProcessPool.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// True when the test's process has no child left, running or unreaped.
bool NoChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ProcessPool, AWorkerThatDiesFailsWhatItDidNotSendAndTheOthersGoOn)
{
    constexpr std::size_t count = 2000;
    constexpr unsigned jobs = 4;
    // Input 200 lies in block 3, the fourth job's first: that job dies
    // before it sends anything, and every input of its blocks fails.
    constexpr std::size_t fatal = 200;
    const auto ofDeadJob = [&](std::size_t k) { return (k / ProcessPool::Block) % jobs == 3; };
    std::size_t next = 0, failed = 0;
    RunInOrderInProcesses<std::string>(
        count, jobs,
        [&](std::size_t k) {
            if (k == fatal)
                std::raise(SIGKILL);
            return std::to_string(k);
        },
        [&](std::size_t k, Outcome<std::string>& outcome) {
            ASSERT_EQ(k, next++);
            if (!ofDeadJob(k)) {
                EXPECT_EQ(outcome.Get(), std::to_string(k));
                return;
            }
            ++failed;
            try {
                outcome.Get();
                ADD_FAILURE() << "input " << k << " of the dead worker came through";
            } catch (const std::exception& error) {
                EXPECT_STREQ(error.what(), "a worker process ended early") << k;
            }
        });
    EXPECT_EQ(next, count);
    EXPECT_EQ(failed, 7 * 64 + 16u);  // blocks 3, 7, ..., 27 of 64 inputs, and the 16 of block 31
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, AConsumerThatRaisesEndsTheWorkersAtOnce)
{
    // Workers with far more to do than the run takes: they must be ended,
    // not waited for, and none of them outlives the run.
    std::size_t consumed = 0;
    EXPECT_THROW(RunInOrderInProcesses<std::string>(
                     10'000'000, 4, [](std::size_t k) { return std::string(100, char('a' + k % 26)); },
                     [&](std::size_t k, Outcome<std::string>&) {
                         ++consumed;
                         if (k == 1000)
                             throw std::runtime_error("stop");
                     }),
                 std::runtime_error);
    EXPECT_EQ(consumed, 1001u);
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, AnotherRunningThreadIsRefusedBeforeAnyFork)
{
    std::promise<void> finish;
    std::thread other([done = finish.get_future()] { done.wait(); });
    bool consumed = false;
    try {
        RunInOrderInProcesses<bool>(
            1000, 4, [](std::size_t) { return true; }, [&](std::size_t, Outcome<bool>&) { consumed = true; });
        ADD_FAILURE() << "no refusal";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "worker processes started while another thread runs: fork copies the calling one "
                                   "alone");
    }
    finish.set_value();
    other.join();
    EXPECT_FALSE(consumed);
    EXPECT_TRUE(NoChildLeft());
    // With that thread gone, the same run goes through.
    std::size_t count = 0;
    RunInOrderInProcesses<bool>(
        1000, 4, [](std::size_t) { return true; },
        [&](std::size_t, Outcome<bool>& outcome) { count += outcome.Get(); });
    EXPECT_EQ(count, 1000u);
}

TEST(ProcessPool, WorkersEndWithTheToolEvenWhenBlockedOnAFifo)
{
    TemporaryFolder folder;
    const std::string fifo = (folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    // The workers, orphaned, come to this process, which can then tell how they ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    constexpr unsigned jobs = 4;
    const pid_t tool = ::fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        ::close(reports[0]);
        RunInOrderInProcesses<std::string>(
            jobs * ProcessPool::Block, jobs,
            [&](std::size_t k) {
                if (k % ProcessPool::Block == 0) {
                    // Each worker's first input: its number told, then an
                    // open that waits for a writer that never comes.
                    const pid_t self = ::getpid();
                    if (::write(reports[1], &self, sizeof self) != sizeof self)
                        ::_exit(3);
                    ::close(::open(fifo.c_str(), O_RDONLY));
                }
                return std::string();
            },
            [](std::size_t, Outcome<std::string>&) {});
        ::_exit(0);
    }
    ::close(reports[1]);
    std::vector<pid_t> workers;
    for (pid_t worker; workers.size() < jobs && ::read(reports[0], &worker, sizeof worker) == sizeof worker;)
        workers.push_back(worker);
    ::close(reports[0]);
    ASSERT_EQ(workers.size(), jobs);
    ::kill(tool, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    for (const pid_t worker : workers) {
        bool ended = false;
        for (int look = 0; look < 1000 && !ended; ++look) {
            ended = ::waitpid(worker, &status, WNOHANG) == worker;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(ended) << "worker " << worker << " outlived the tool";
        if (!ended) {
            ::kill(worker, SIGKILL);
            ::waitpid(worker, &status, 0);
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
