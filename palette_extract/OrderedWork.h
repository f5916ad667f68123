// Work on many inputs at once, with the results taken in the inputs' order:
// what a run prints and writes is the same for any number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "Exceptions.h"
#include "WinTypes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32

// Results as bytes on a pipe, for the worker processes below.
namespace OrderedWire {

inline void Put(std::string& out, const void* data, std::size_t size)
{
    const std::uint64_t length = size;
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    if (size > 0)
        out.append(static_cast<const char*>(data), size);
}
inline void Encode(std::string& out, const std::string& value)
{
    Put(out, value.data(), value.size());
}
inline void Encode(std::string& out, const std::vector<std::uint8_t>& value)
{
    Put(out, value.data(), value.size());
}
inline void Encode(std::string& out, const std::vector<RGBQUAD>& value)
{
    Put(out, value.data(), value.size() * sizeof(RGBQUAD));
}
inline void Encode(std::string& out, bool value)
{
    Put(out, &value, value ? 1 : 0);
}

inline void Decode(const std::string& bytes, std::string& value)
{
    value = bytes;
}
inline void Decode(const std::string& bytes, std::vector<std::uint8_t>& value)
{
    value.assign(bytes.begin(), bytes.end());
}
inline void Decode(const std::string& bytes, std::vector<RGBQUAD>& value)
{
    value.resize(bytes.size() / sizeof(RGBQUAD));
    if (!value.empty())
        std::memcpy(value.data(), bytes.data(), value.size() * sizeof(RGBQUAD));
}
inline void Decode(const std::string& bytes, bool& value)
{
    value = !bytes.empty();
}

// What was raised, by the kinds whose text the messages tell apart.
enum class Failure : char { None, Exception, SystemError, OutOfMemory };

inline bool WriteAll(int descriptor, const std::string& bytes)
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

// A pipe read in large pieces: one read for many small results.
class PipeReader {
public:
    explicit PipeReader(int descriptor) : descriptor_(descriptor), buffer_(64 << 10) {}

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

    // One length-prefixed field.
    bool ReadField(std::string& field)
    {
        std::uint64_t length = 0;
        if (!ReadAll(&length, sizeof length))
            return false;
        field.resize(static_cast<std::size_t>(length));
        return ReadAll(field.data(), field.size());
    }

    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

}  // namespace OrderedWire

// The same as RunInOrder, in worker processes: each of them produces every
// processes-th run of Block results and sends them over a pipe of its own, and the calling
// process takes them in the order of k, so the output is the same as with
// one thread. Processes share no file table: opening and closing files
// takes no lock that the others wait for, which threads of one process do.
// A pipe's buffer is the window: a worker waits while its pipe is full.
// What produce raises reaches consume as an exception of the same kind and
// text. The caller must run no other thread while it forks.
template <class Result>
void RunInOrderInProcesses(std::size_t count, unsigned processes, const std::function<Result(std::size_t)>& produce,
                           const std::function<void(std::size_t, Outcome<Result>&)>& consume)
{
    using namespace OrderedWire;
    if (processes <= 1 || count <= 1) {
        RunInOrder<Result>(count, 1, produce, consume);
        return;
    }
    // Runs of neighbours to each worker: the files of one folder mostly go
    // to one process, which keeps the folder's entry to itself.
    constexpr std::size_t Block = 64;
    if (processes > (count + Block - 1) / Block)
        processes = static_cast<unsigned>((count + Block - 1) / Block);
    if (processes <= 1) {
        RunInOrder<Result>(count, 1, produce, consume);
        return;
    }
    std::vector<int> pipes;
    std::vector<pid_t> workers;
    const auto stopWorkers = [&] {
        for (const int descriptor : pipes)
            ::close(descriptor);
        pipes.clear();
        for (const pid_t worker : workers) {
            ::kill(worker, SIGKILL);
            ::waitpid(worker, nullptr, 0);
        }
    };
    for (unsigned w = 0; w < processes; ++w) {
        int channel[2];
        if (::pipe(channel) != 0) {
            stopWorkers();
            RunInOrder<Result>(count, processes, produce, consume);  // threads, then
            return;
        }
        const pid_t worker = ::fork();
        if (worker == 0) {
            // The worker: its own results, then out without running the
            // caller's exit handlers or flushing its buffers.
            for (const int descriptor : pipes)
                ::close(descriptor);
            ::close(channel[0]);
            std::string frames;  // a block's results, sent in one write
            for (std::size_t k = w * Block; k < count;
                 k = k % Block == Block - 1 ? k + 1 + (processes - 1) * Block : k + 1) {
                std::string message;
                Failure failure = Failure::None;
                std::string text;
                int code = 0;
                try {
                    Encode(message, produce(k));
                } catch (const EOSError& error) {
                    failure = Failure::SystemError;
                    text = error.what();
                    code = error.ErrorCode;
                } catch (const std::bad_alloc&) {
                    failure = Failure::OutOfMemory;
                } catch (const std::exception& error) {
                    failure = Failure::Exception;
                    text = error.what();
                } catch (...) {
                    failure = Failure::Exception;
                }
                std::string frame(1, static_cast<char>(failure));
                if (failure == Failure::None) {
                    frame += message;
                } else {
                    Put(frame, text.data(), text.size());
                    Put(frame, &code, sizeof code);
                }
                frames += frame;
                if (k % Block == Block - 1 || k + 1 == count) {
                    if (!WriteAll(channel[1], frames))
                        ::_exit(1);
                    frames.clear();
                }
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        if (worker < 0) {
            ::close(channel[0]);
            stopWorkers();
            RunInOrder<Result>(count, processes, produce, consume);
            return;
        }
#ifdef F_SETPIPE_SZ
        // Room for many results: a worker waits less while the others' turns come.
        ::fcntl(channel[0], F_SETPIPE_SZ, 1 << 20);
#endif
        pipes.push_back(channel[0]);
        workers.push_back(worker);
    }
    std::vector<PipeReader> readers(pipes.begin(), pipes.end());
    try {
        for (std::size_t k = 0; k < count; ++k) {
            PipeReader& reader = readers[(k / Block) % processes];
            Outcome<Result> outcome;
            char failure = 0;
            std::string field;
            if (!reader.ReadAll(&failure, 1) || !reader.ReadField(field)) {
                outcome.error = std::make_exception_ptr(Exception("a worker process ended early"));
            } else if (static_cast<Failure>(failure) == Failure::None) {
                Result value{};
                Decode(field, value);
                outcome.value.emplace(std::move(value));
            } else {
                std::string codeField;
                int code = 0;
                if (reader.ReadField(codeField) && codeField.size() == sizeof code)
                    std::memcpy(&code, codeField.data(), sizeof code);
                switch (static_cast<Failure>(failure)) {
                case Failure::SystemError:
                    outcome.error = std::make_exception_ptr(EOSError(field, code));
                    break;
                case Failure::OutOfMemory:
                    outcome.error = std::make_exception_ptr(std::bad_alloc());
                    break;
                default:
                    outcome.error = std::make_exception_ptr(Exception(field));
                    break;
                }
            }
            consume(k, outcome);
        }
    } catch (...) {
        stopWorkers();
        throw;
    }
    for (const int descriptor : pipes)
        ::close(descriptor);
    for (const pid_t worker : workers)
        ::waitpid(worker, nullptr, 0);
}

#endif
