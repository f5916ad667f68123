// The jobs as worker processes, where they differ from threads: a worker
// that dies, a consumer that raises while the workers run, and the one
// thread that fork needs.
#include "ProcessPool.h"

#include "Exceptions.h"
#include "Sanitizers.h"
#include "TemporaryFolder.h"
#include "WorkInputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Told when the processes' walks found different inputs.
constexpr char FoldersChangedText[] =
    "palette-extract: the folders changed while they were read; some inputs may be missing or shown twice\n";

// A counter that the workers share with the test: memory mapped before the
// fork, so that what a child adds the parent sees.
class SharedCounter {
public:
    SharedCounter()
        : counter_(static_cast<std::atomic<int>*>(
              ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)))
    {
        if (counter_ == MAP_FAILED)
            throw std::system_error(errno, std::generic_category(), "mmap");
        new (counter_) std::atomic<int>(0);
    }
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;
    ~SharedCounter() { ::munmap(counter_, sizeof(std::atomic<int>)); }

    std::atomic<int>* operator->() const { return counter_; }

private:
    std::atomic<int>* counter_;
};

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

// A walk of count inputs, with messages before some of them, after the last
// and before the first; inputs fail in each of the kinds the messages tell
// apart.
void SampleWalk(ProcessPool::WalkSink& sink, std::size_t count)
{
    sink.Message("first\n", false);
    for (std::size_t k = 0; k < count; ++k) {
        if (k % 61 == 0 || k % ProcessPool::Block == 0)
            sink.Message("before " + std::to_string(k) + "\n", k % 2 == 0);
        sink.Input(k, "input " + std::to_string(k), [k] { return ProduceInput(k); });
    }
    sink.Message("last\n", true);
}

// What a run of the walk gave, in order: each input's name and result or
// failure, and each message with whether it fails the run.
std::vector<std::string> WalkSeen(unsigned jobs, const std::function<void(ProcessPool::WalkSink&)>& walk)
{
    std::vector<std::string> seen;
    ProcessPool::RunWalkInOrderOfBytes(
        jobs, walk,
        [&](std::string& name, Outcome<std::string>& outcome) {
            try {
                seen.push_back(name + ": " + outcome.Get());
            } catch (const EOSError& error) {
                seen.push_back(name + " system error " + std::to_string(error.ErrorCode) + ": " + error.what());
            } catch (const std::bad_alloc&) {
                seen.push_back(name + " out of memory");
            } catch (const std::exception& error) {
                seen.push_back(name + " failed: " + error.what());
            }
        },
        [&](const std::string& text, bool fails) { seen.push_back((fails ? "failing " : "") + text); });
    return seen;
}

TEST(ProcessPool, AWalkInTheWorkersGivesWhatItGivesInOneProcess)
{
    constexpr std::size_t handOver = ProcessPool::WalkHandOver;
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{65}, handOver - 1, handOver, handOver + 1, handOver + 1000}) {
        const auto walk = [count](ProcessPool::WalkSink& sink) { SampleWalk(sink, count); };
        const std::vector<std::string> alone = WalkSeen(1, walk);
        // The inputs and messages of the walk, and nothing else.
        EXPECT_EQ(alone.front(), "first\n");
        EXPECT_EQ(alone.back(), "failing last\n");
        for (const unsigned jobs : {2u, 3u, 8u})
            EXPECT_EQ(WalkSeen(jobs, walk), alone) << count << " inputs, " << jobs << " jobs";
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, ASmallWalkIsReadWithoutWorkers)
{
    const pid_t self = ::getpid();
    std::size_t here = 0;
    const std::vector<std::string> seen = WalkSeen(8, [&](ProcessPool::WalkSink& sink) {
        for (std::size_t k = 0; k < ProcessPool::Block; ++k)
            sink.Input(k, std::to_string(k), [&] { return std::to_string(::getpid() == self ? ++here : 0); });
    });
    EXPECT_EQ(seen.size(), ProcessPool::Block);
    EXPECT_EQ(here, ProcessPool::Block);
}

TEST(ProcessPool, WalksThatDifferAreTold)
{
    // Each process finds one input more than the one that started before it,
    // as when a folder grows while they read it; or the workers find other
    // names than the calling process found before it handed the walk over.
    const SharedCounter started;
    const pid_t self = ::getpid();
    const std::vector<std::function<void(ProcessPool::WalkSink&)>> walks = {
        [&](ProcessPool::WalkSink& sink) {
            const std::size_t count = 1000 + static_cast<std::size_t>(started->fetch_add(1));
            for (std::size_t k = 0; k < count; ++k)
                sink.Input(k, std::to_string(k), [] { return std::string(); });
        },
        [&](ProcessPool::WalkSink& sink) {
            for (std::size_t k = 0; k < 1000; ++k)
                sink.Input(k, k == 7 && ::getpid() != self ? "seven" : std::to_string(k), [] { return std::string(); });
        }};
    for (const auto& walk : walks) {
        const std::vector<std::string> seen = WalkSeen(4, walk);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), "failing " + std::string(FoldersChangedText));
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, AWorkerThatDiesInAWalkEndsTheRunWithAMessage)
{
    // Input 200 past the hand-over lies in block 11, the fourth job's third:
    // nothing of that block arrives, and the run stops where it begins.
    constexpr std::size_t fatal = ProcessPool::WalkHandOver + 200;
    constexpr std::size_t arrived = fatal / ProcessPool::Block * ProcessPool::Block;
    static_assert(fatal / ProcessPool::Block % 4 == 3);
    const std::vector<std::string> seen = WalkSeen(4, [](ProcessPool::WalkSink& sink) {
        for (std::size_t k = 0; k < 2000; ++k)
            sink.Input(k, std::to_string(k), [k] {
                if (k == fatal)
                    std::raise(SIGKILL);
                return std::string();
            });
    });
    ASSERT_EQ(seen.size(), arrived + 1);
    EXPECT_EQ(seen[arrived - 1], std::to_string(arrived - 1) + ": ");
    EXPECT_EQ(seen.back(), "failing palette-extract: a worker process ended early: input " +
                               std::to_string(arrived + 1) + " and those after it were not read\n");
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, AWorkerWhoseWalkRaisesEndsThereAndRunsNothingOfTheCaller)
{
    // Set by a worker that came back into this test's code, as a second copy of the caller.
    const SharedCounter escaped;
    const pid_t self = ::getpid();
    constexpr std::size_t raising = ProcessPool::WalkHandOver + 10;
    std::vector<std::string> seen;
    for (const bool outOfMemory : {false, true}) {
        try {
            seen = WalkSeen(4, [&](ProcessPool::WalkSink& sink) {
                for (std::size_t k = 0; k < 2000; ++k) {
                    // The walk itself, not an input's reading, raises in the workers.
                    if (k == raising && ::getpid() != self) {
                        if (outOfMemory)
                            throw std::bad_alloc();
                        throw std::runtime_error("walk failed");
                    }
                    sink.Input(k, std::to_string(k), [] { return std::string(); });
                }
            });
        } catch (...) {
            if (::getpid() != self) {
                escaped->fetch_add(1);
                ::_exit(0);
            }
            throw;
        }
        EXPECT_EQ(escaped->load(), 0) << outOfMemory;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), "failing palette-extract: a worker process ended early: input " +
                                   std::to_string(raising / ProcessPool::Block * ProcessPool::Block + 1) +
                                   " and those after it were not read\n")
            << outOfMemory;
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, AWalkWhoseWorkersFindNoMemoryIsReadInTheCallingProcess)
{
    if (UnderASanitizer)
        GTEST_SKIP() << "a sanitizer's allocator does not fail an allocation past the address space's limit";
    // Each worker's pipe has a buffer of its own in the calling process: 128
    // of them need more than the address space left to it below.
    constexpr unsigned jobs = 128;
    constexpr std::size_t count = ProcessPool::WalkHandOver + 1000;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t tool = ::fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        ::close(report[0]);
        // The address space mapped now (statm's first field, in pages), and a
        // mebibyte more.
        std::size_t pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1 << 20);
        const rlimit limit{room, room};
        // 'N': the limit holds no allocation back here, 'R': the walk raised,
        // 'S': it stopped short, 'W': every input arrived in order.
        char result = 'N';
        if (pages != 0 && ::setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                const std::vector<char> probe(16 << 20);
            } catch (const std::bad_alloc&) {
                result = 'R';
            }
        }
        if (result == 'R') {
            try {
                std::size_t next = 0;
                ProcessPool::RunWalkInOrderOfBytes(
                    jobs,
                    [](ProcessPool::WalkSink& sink) {
                        for (std::size_t k = 0; k < count; ++k)
                            sink.Input(k, std::to_string(k), [] { return std::string(); });
                    },
                    [&](std::string& name, Outcome<std::string>& outcome) {
                        next += outcome.value.has_value() && name == std::to_string(next);
                    },
                    [](const std::string&, bool) {});
                result = next == count ? 'W' : 'S';
            } catch (const std::bad_alloc&) {
            }
        }
        if (::write(report[1], &result, 1) != 1)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(report[1]);
    char result = 0;
    const bool told = ::read(report[0], &result, 1) == 1;
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    if (!told || result == 'N')
        GTEST_SKIP() << "the limit holds no allocation back here (a reserve of an earlier thread's arena)";
    EXPECT_EQ(result, 'W');
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessPool, AWalkTakenUpHereWhenNoWorkerStartsIsCheckedAgainstTheFirst)
{
    // With no descriptor left for a pipe, the calling process walks again
    // and takes up where it left off; the second walk finds a name fewer
    // before that place, as one that runs out of memory early does.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t tool = ::fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        ::close(report[0]);
        // A walk first while descriptors remain: a sanitizer's first check of
        // a call through the sink takes a pipe of its own.
        WalkSeen(1, [](ProcessPool::WalkSink& sink) { sink.Input(0, "0", [] { return std::string(); }); });
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(1);
        while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
        }
        int walks = 0;
        const std::vector<std::string> seen = WalkSeen(4, [&](ProcessPool::WalkSink& sink) {
            const std::size_t skipped = ++walks == 2 ? 3 : SIZE_MAX;
            for (std::size_t k = 0, place = 0; k < ProcessPool::WalkHandOver + 100; ++k)
                if (k != skipped)
                    sink.Input(place++, std::to_string(k), [] { return std::string(); });
        });
        const char result = walks != 2 ? 'N' : seen.back() == "failing " + std::string(FoldersChangedText) ? 'T' : 'S';
        if (::write(report[1], &result, 1) != 1)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(report[1]);
    char result = 0;
    EXPECT_EQ(::read(report[0], &result, 1), 1);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    // 'T': told, 'S': silent, 'N': not walked twice.
    EXPECT_EQ(result, 'T');
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
