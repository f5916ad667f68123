#include "ProcessPool.h"

#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ProcessPool {
namespace {

// The one schedule, which the workers produce by and the parent reads by:
// the inputs go in blocks of Block, block b to job b % jobs.
unsigned JobOfBlock(std::size_t block, unsigned jobs)
{
    return static_cast<unsigned>(block % jobs);
}

std::size_t BlocksOf(std::size_t count)
{
    return (count + Block - 1) / Block;
}

// The wire. Each input is one frame: a Failure byte, then a length-prefixed
// field, the result's bytes; a failure's field is its text, followed by a
// second field, the system's code.
//
// What produce raised, by the kinds that the messages tell apart: a system
// error shows the system's text for its code, the lack of memory the
// system's own words, anything else its own text.
enum class Failure : char { None, Exception, SystemError, OutOfMemory };

void PutField(std::string& frame, const void* data, std::size_t size)
{
    const std::uint64_t length = size;
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    frame.append(static_cast<const char*>(data), size);
}

void PutResultFrame(std::string& frames, const std::string& bytes)
{
    frames += static_cast<char>(Failure::None);
    PutField(frames, bytes.data(), bytes.size());
}

void PutFailureFrame(std::string& frames, const std::exception_ptr& raised)
{
    Failure failure = Failure::Exception;
    std::string text;
    int code = 0;
    try {
        std::rethrow_exception(raised);
    } catch (const EOSError& error) {
        failure = Failure::SystemError;
        text = error.what();
        code = error.ErrorCode;
    } catch (const std::bad_alloc&) {
        failure = Failure::OutOfMemory;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    frames += static_cast<char>(failure);
    PutField(frames, text.data(), text.size());
    PutField(frames, &code, sizeof code);
}

std::exception_ptr RaisedAgain(Failure failure, const std::string& text, int code)
{
    switch (failure) {
    case Failure::SystemError:
        return std::make_exception_ptr(EOSError(text, code));
    case Failure::OutOfMemory:
        return std::make_exception_ptr(std::bad_alloc());
    default:
        return std::make_exception_ptr(Exception(text));
    }
}

bool WriteAll(int descriptor, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// A worker's pipe, read in large pieces: one read for many small results.
class PipeReader {
public:
    explicit PipeReader(int descriptor) : descriptor_(descriptor), buffer_(64 << 10) {}

    // The next outcome; a worker that ended before sending it fails it.
    Outcome<std::string> ReadOutcome()
    {
        Outcome<std::string> outcome;
        char failure = 0;
        std::string field;
        if (!ReadAll(&failure, 1) || !ReadField(field)) {
            outcome.error = std::make_exception_ptr(Exception("a worker process ended early"));
        } else if (static_cast<Failure>(failure) == Failure::None) {
            outcome.value.emplace(std::move(field));
        } else {
            std::string codeField;
            int code = 0;
            if (ReadField(codeField) && codeField.size() == sizeof code)
                std::memcpy(&code, codeField.data(), sizeof code);
            outcome.error = RaisedAgain(static_cast<Failure>(failure), field, code);
        }
        return outcome;
    }

    bool ReadAll(void* data, std::size_t size)
    {
        char* out = static_cast<char*>(data);
        while (size > 0) {
            if (at_ == end_) {
                ssize_t got;
                do
                    got = ::read(descriptor_, buffer_.data(), buffer_.size());
                while (got < 0 && errno == EINTR);
                if (got <= 0)
                    return false;
                at_ = 0;
                end_ = static_cast<std::size_t>(got);
            }
            const std::size_t piece = std::min(size, end_ - at_);
            std::memcpy(out, buffer_.data() + at_, piece);
            at_ += piece;
            out += piece;
            size -= piece;
        }
        return true;
    }

    bool ReadField(std::string& field)
    {
        std::uint64_t length = 0;
        if (!ReadAll(&length, sizeof length))
            return false;
        field.resize(static_cast<std::size_t>(length));
        return ReadAll(field.data(), field.size());
    }

    // A field of a fixed size: false when the worker ended or sent another size.
    template <class Value>
    bool ReadValue(Value& value)
    {
        std::string field;
        if (!ReadField(field) || field.size() != sizeof value)
            return false;
        std::memcpy(&value, field.data(), sizeof value);
        return true;
    }

private:
    int descriptor_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// A worker: its blocks' frames, each block sent in one write, then out
// without running the caller's exit handlers or flushing its buffers.
[[noreturn]] void RunWorker(unsigned job, unsigned jobs, std::size_t count,
                            const std::function<std::string(std::size_t)>& produce, int pipe)
{
    std::string frames;
    for (std::size_t block = 0; block < BlocksOf(count); ++block) {
        if (JobOfBlock(block, jobs) != job)
            continue;
        for (std::size_t k = block * Block; k < std::min(count, (block + 1) * Block); ++k) {
            try {
                PutResultFrame(frames, produce(k));
            } catch (...) {
                PutFailureFrame(frames, std::current_exception());
            }
        }
        if (!WriteAll(pipe, frames))
            ::_exit(1);
        frames.clear();
    }
    ::_exit(0);
}

// A walk's frames: an input is its name, then its outcome; a message is its
// text and whether it fails the run; the end, after the messages that
// follow the last input, holds the number of inputs, a hash of every name
// and message, and whether the walk found up to the hand-over what the
// parent found, by which the parent tells that each worker found the same.
enum class WalkFrame : char { Input = 'I', Message = 'M', End = 'E' };

// What every process's walk keeps of all that it found: how many inputs so
// far, and a hash of every name and message. A message's place is the
// number of inputs before it; an input's, its own number.
struct WalkTally {
    std::size_t next = 0;
    std::uint64_t hash = 0xcbf29ce484222325u;

    void Mix(const std::string& text) { hash = (hash ^ std::hash<std::string>{}(text)) * 0x100000001b3u; }
};

// The walk in a worker: every input and message tallied, those of its own
// blocks sent, from the place where the parent handed the walk over. A
// message goes with the input that follows it.
class WorkerSink final : public WalkSink {
public:
    WorkerSink(unsigned job, unsigned jobs, int pipe, const WalkTally& handedOver)
        : job_(job), jobs_(jobs), pipe_(pipe), handedOver_(handedOver)
    {
    }

    void Input(std::size_t k, const std::string& name, const std::function<std::string()>& produce) override
    {
        const bool mine = Mine(k);
        tally_.Mix(name);
        tally_.next = k + 1;
        if (!mine)
            return;
        frames_ += static_cast<char>(WalkFrame::Input);
        PutField(frames_, name.data(), name.size());
        try {
            PutResultFrame(frames_, produce());
        } catch (...) {
            PutFailureFrame(frames_, std::current_exception());
        }
        if (k % Block == Block - 1)
            Send();
    }

    void Message(const std::string& text, bool fails) override
    {
        const bool mine = Mine(tally_.next);
        tally_.Mix(text);
        if (!mine)
            return;
        frames_ += static_cast<char>(WalkFrame::Message);
        PutField(frames_, text.data(), text.size());
        frames_ += static_cast<char>(fails);
    }

    [[noreturn]] void Finish()
    {
        frames_ += static_cast<char>(WalkFrame::End);
        const std::uint64_t count = tally_.next;
        PutField(frames_, &count, sizeof count);
        PutField(frames_, &tally_.hash, sizeof tally_.hash);
        frames_ += static_cast<char>(reached_ && agreed_);
        Send();
        ::_exit(0);
    }

private:
    // Whether the event at place is this worker's to send. The first one
    // past the hand-over also tells whether the walk so far was the parent's.
    bool Mine(std::size_t place)
    {
        if (place < handedOver_.next)
            return false;
        if (!reached_) {
            reached_ = true;
            agreed_ = tally_.next == handedOver_.next && tally_.hash == handedOver_.hash;
        }
        return JobOfBlock(place / Block, jobs_) == job_;
    }
    void Send()
    {
        if (!WriteAll(pipe_, frames_))
            ::_exit(1);
        frames_.clear();
    }

    unsigned job_;
    unsigned jobs_;
    int pipe_;
    WalkTally handedOver_;
    WalkTally tally_;
    bool reached_ = false;
    bool agreed_ = false;
    std::string frames_;
};

// The walk in the calling process: each input from the place from on read
// and consumed at once. At the first event at or past handOverAt, or past
// WalkHandOverTime after a block when it hands over at all, it stops,
// raising HandOver.
class InProcessSink final : public WalkSink {
public:
    struct HandOver {};

    InProcessSink(const std::function<void(std::string&, Outcome<std::string>&)>& consume,
                  const std::function<void(const std::string&, bool)>& tell, std::size_t handOverAt,
                  std::size_t from = 0)
        : consume_(consume), tell_(tell), handOverAt_(handOverAt), from_(from)
    {
    }

    void Input(std::size_t k, const std::string& name, const std::function<std::string()>& produce) override
    {
        if (HandsOverAt(k))
            throw HandOver{};
        tally_.Mix(name);
        tally_.next = k + 1;
        if (k < from_)
            return;
        Outcome<std::string> outcome;
        try {
            outcome.value.emplace(produce());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        std::string shown = name;
        consume_(shown, outcome);
    }

    void Message(const std::string& text, bool fails) override
    {
        if (HandsOverAt(tally_.next))
            throw HandOver{};
        tally_.Mix(text);
        if (tally_.next >= from_)
            tell_(text, fails);
    }

    const WalkTally& Tally() const { return tally_; }

private:
    // A block at least is read here in any case.
    bool HandsOverAt(std::size_t place) const
    {
        return place >= handOverAt_ || (handOverAt_ != SIZE_MAX && place >= Block &&
                                        std::chrono::steady_clock::now() - start_ > WalkHandOverTime);
    }

    const std::function<void(std::string&, Outcome<std::string>&)>& consume_;
    const std::function<void(const std::string&, bool)>& tell_;
    std::size_t handOverAt_;
    std::size_t from_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    WalkTally tally_;
};

// What a worker's walk ended with.
struct WalkEnd {
    std::uint64_t count = 0;
    std::uint64_t hash = 0;
    char agreed = 0;  // with the parent's walk up to the hand-over
    bool operator==(const WalkEnd&) const = default;
};

bool ReadWalkEnd(PipeReader& reader, WalkEnd& end)
{
    return reader.ReadValue(end.count) && reader.ReadValue(end.hash) && reader.ReadAll(&end.agreed, 1);
}

// The rest of a worker's frames after the parent's last: only its end, the
// same as the one the run ended with, when it found what the others found.
bool EndsAsFound(PipeReader& reader, const WalkEnd& found)
{
    char kind = 0;
    if (!reader.ReadAll(&kind, 1) || static_cast<WalkFrame>(kind) != WalkFrame::End)
        return false;
    WalkEnd end;
    return ReadWalkEnd(reader, end) && end == found;
}

// The workers started, with the parent's end of each one's pipe. Those
// still there when it goes are ended: a consumer that raised wants no more.
class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { End(true); }

    // False, with nothing started, when the system gives no pipe or process.
    // The worker runs body with its end of the pipe; body never returns.
    bool Start(const std::function<void(int pipe)>& body)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return false;
        const pid_t parent = ::getpid();
        const pid_t worker = ::fork();
        if (worker == 0) {
            // A worker ends with the tool, even one blocked on a FIFO or a
            // slow file; a parent that left before this line cannot send it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            for (const int descriptor : pipes_)
                ::close(descriptor);
            ::close(channel[0]);
            // Nothing that body raises may unwind into the caller's code,
            // which would then run on in the worker as a second tool.
            try {
                body(channel[1]);
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(channel[1]);
        if (worker < 0) {
            ::close(channel[0]);
            return false;
        }
#ifdef F_SETPIPE_SZ
        // Room for many results: a worker waits less while the others' turns come.
        ::fcntl(channel[0], F_SETPIPE_SZ, 1 << 20);
#endif
        pipes_.push_back(channel[0]);
        workers_.push_back(worker);
        return true;
    }

    std::vector<PipeReader> Readers() const
    {
        return {pipes_.begin(), pipes_.end()};
    }

    // Closes the pipes and waits for every worker; kill ends them first.
    void End(bool kill)
    {
        for (const int descriptor : pipes_)
            ::close(descriptor);
        pipes_.clear();
        for (const pid_t worker : workers_) {
            if (kill)
                ::kill(worker, SIGKILL);
            while (::waitpid(worker, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        workers_.clear();
    }

private:
    std::vector<int> pipes_;
    std::vector<pid_t> workers_;
};

// The threads of the calling process, or 0 where the system does not say.
unsigned RunningThreads()
{
    DIR* const tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return 0;
    unsigned threads = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.')
            ++threads;
    ::closedir(tasks);
    return threads;
}

#if defined(__SANITIZE_THREAD__)
#define PROCESS_POOL_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PROCESS_POOL_UNDER_TSAN 1
#endif
#endif

// ThreadSanitizer's runtime keeps a thread of its own once the process has
// started one, and sees to it across fork itself.
#ifdef PROCESS_POOL_UNDER_TSAN
constexpr unsigned RuntimeThreads = 1;
#else
constexpr unsigned RuntimeThreads = 0;
#endif

void RequireNoOtherThread()
{
    // A thread just joined stays listed until the kernel has reaped it,
    // a moment after the join returns.
    for (int look = 0; RunningThreads() > 1 + RuntimeThreads; ++look) {
        if (look == 100)
            throw std::logic_error("worker processes started while another thread runs: fork copies the calling "
                                   "one alone");
        ::usleep(1000);
    }
}

}  // namespace

void RunInOrderOfBytes(std::size_t count, unsigned jobs, const std::function<std::string(std::size_t)>& produce,
                       const std::function<void(std::size_t, Outcome<std::string>&)>& consume)
{
    jobs = static_cast<unsigned>(std::min<std::size_t>(jobs, BlocksOf(count)));
    if (jobs <= 1) {
        RunInOrder<std::string>(count, 1, produce, consume);
        return;
    }
    RequireNoOtherThread();
    Workers workers;
    for (unsigned job = 0; job < jobs; ++job) {
        if (!workers.Start([&](int pipe) { RunWorker(job, jobs, count, produce, pipe); })) {
            // Threads, then.
            workers.End(true);
            RunInOrder<std::string>(count, jobs, produce, consume);
            return;
        }
    }
    std::vector<PipeReader> readers = workers.Readers();
    for (std::size_t k = 0; k < count; ++k) {
        Outcome<std::string> outcome = readers[JobOfBlock(k / Block, jobs)].ReadOutcome();
        consume(k, outcome);
    }
    workers.End(false);
}

void RunWalkInOrderOfBytes(unsigned jobs, const std::function<void(WalkSink&)>& walk,
                           const std::function<void(std::string&, Outcome<std::string>&)>& consume,
                           const std::function<void(const std::string&, bool)>& tell)
{
    InProcessSink inProcess(consume, tell, jobs <= 1 ? SIZE_MAX : WalkHandOver);
    try {
        walk(inProcess);
        return;
    } catch (const InProcessSink::HandOver&) {
    }
    const WalkTally handedOver = inProcess.Tally();
    RequireNoOtherThread();
    Workers workers;
    for (unsigned job = 0; job < jobs; ++job) {
        if (!workers.Start([&](int pipe) {
                WorkerSink sink(job, jobs, pipe, handedOver);
                walk(sink);
                sink.Finish();
            })) {
            // The rest here, then.
            workers.End(true);
            InProcessSink rest(consume, tell, SIZE_MAX, handedOver.next);
            walk(rest);
            return;
        }
    }
    std::vector<PipeReader> readers = workers.Readers();
    std::size_t k = handedOver.next;
    WalkEnd found;
    unsigned last = 0;  // the job that ended the walk
    for (bool ended = false; !ended;) {
        last = JobOfBlock(k / Block, jobs);
        PipeReader& reader = readers[last];
        char kind = 0;
        std::string text;
        bool understood = reader.ReadAll(&kind, 1);
        if (understood && static_cast<WalkFrame>(kind) == WalkFrame::Input) {
            understood = reader.ReadField(text);
            if (understood) {
                Outcome<std::string> outcome = reader.ReadOutcome();
                consume(text, outcome);
                ++k;
            }
        } else if (understood && static_cast<WalkFrame>(kind) == WalkFrame::Message) {
            char fails = 0;
            understood = reader.ReadField(text) && reader.ReadAll(&fails, 1);
            if (understood)
                tell(text, fails != 0);
        } else if (understood && static_cast<WalkFrame>(kind) == WalkFrame::End) {
            understood = ReadWalkEnd(reader, found);
            ended = true;
        } else {
            understood = false;
        }
        if (!understood) {
            tell("palette-extract: a worker process ended early: input " + std::to_string(k + 1) +
                     " and those after it were not read\n",
                 true);
            return;
        }
    }
    bool same = found.count == k && found.agreed != 0;
    for (unsigned job = 0; job < jobs; ++job)
        same = same && (job == last || EndsAsFound(readers[job], found));
    // Where a folder changed between the workers' walks, they numbered its
    // inputs apart.
    if (!same)
        tell("palette-extract: the folders changed while they were read; some inputs may be missing or shown twice\n",
             true);
    workers.End(false);
}

}  // namespace ProcessPool
