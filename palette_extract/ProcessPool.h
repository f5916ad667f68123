// The jobs of -j as worker processes: each produces its share of the
// results and sends them over a pipe of its own, and the calling process
// takes them in the order of the inputs, so that the output is the same
// for any number of jobs. Processes share no file table: opening and
// closing files takes no lock that the others wait for, which threads of
// one process do (docs/performance.md has the measurement). POSIX only.
#pragma once

#include "OrderedWork.h"
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ProcessPool {

// The most inputs that one job takes in a row: the files of one folder
// mostly go to one process, which keeps the folder's entry to itself.
inline constexpr std::size_t Block = 64;

// The inputs of a walk that the calling process reads itself before it
// starts any worker: a small walk is over before they would have started.
inline constexpr std::size_t WalkHandOver = 8 * Block;

// Results as bytes on a pipe.
inline std::string ToBytes(std::string value)
{
    return value;
}
inline std::string ToBytes(const std::vector<std::uint8_t>& value)
{
    return {value.begin(), value.end()};
}
inline std::string ToBytes(const std::vector<RGBQUAD>& value)
{
    return {reinterpret_cast<const char*>(value.data()), value.size() * sizeof(RGBQUAD)};
}
inline std::string ToBytes(bool value)
{
    return value ? "1" : "";
}

inline void FromBytes(std::string&& bytes, std::string& value)
{
    value = std::move(bytes);
}
inline void FromBytes(std::string&& bytes, std::vector<std::uint8_t>& value)
{
    value.assign(bytes.begin(), bytes.end());
}
inline void FromBytes(std::string&& bytes, std::vector<RGBQUAD>& value)
{
    value.resize(bytes.size() / sizeof(RGBQUAD));
    if (!value.empty())
        std::memcpy(value.data(), bytes.data(), value.size() * sizeof(RGBQUAD));
}
inline void FromBytes(std::string&& bytes, bool& value)
{
    value = !bytes.empty();
}

// A result as bytes taken back, or what producing it raised.
template <class Result>
Outcome<Result> OutcomeOfBytes(Outcome<std::string>& bytes)
{
    Outcome<Result> outcome;
    if (bytes.error) {
        outcome.error = bytes.error;
    } else {
        Result value{};
        FromBytes(std::move(*bytes.value), value);
        outcome.value.emplace(std::move(value));
    }
    return outcome;
}

// RunInOrderInProcesses on results already made bytes. Raises
// std::logic_error, starting no process, when another thread runs in the
// calling process: fork copies only the calling thread, and a lock that
// another one held would stay taken in every worker.
void RunInOrderOfBytes(std::size_t count, unsigned jobs, const std::function<std::string(std::size_t)>& produce,
                       const std::function<void(std::size_t, Outcome<std::string>&)>& consume);

// What a walk of the inputs tells, in its order, in each process that makes it.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    // Input k of the walk (0, 1, ... in order), under the name shown for it.
    // produce gives its result's bytes, or raises; only the process whose
    // input it is calls it.
    virtual void Input(std::size_t k, const std::string& name, const std::function<std::string()>& produce) = 0;
    // A message, in its place after the inputs so far; fails: it fails the run.
    virtual void Message(const std::string& text, bool fails) = 0;
};

// The inputs found by a walk that each of up to jobs worker processes makes
// for itself, each producing the inputs of its blocks in the same schedule
// as RunInOrderOfBytes: the calling process only takes them in order,
// consume(name, outcome) for each input and tell(text, fails) for each
// message, as if it had made the walk alone. The first WalkHandOver inputs
// are read in the calling process, and with one job all of them. A walk
// that found different inputs in different processes (a folder changed
// meanwhile) is told; so is a worker that ended early, and the run stops
// there.
void RunWalkInOrderOfBytes(unsigned jobs, const std::function<void(WalkSink&)>& walk,
                           const std::function<void(std::string&, Outcome<std::string>&)>& consume,
                           const std::function<void(const std::string&, bool)>& tell);

}  // namespace ProcessPool

// The same as RunInOrder, on up to jobs worker processes. What produce
// raises reaches consume as an exception of the same kind and text (a system
// error with its code, the lack of memory as std::bad_alloc, any other as
// Exception); a worker that ends early fails each of its inputs that it did
// not send. A consumer that raises ends the workers at once. With one job,
// or one input, no process is started.
template <class Result>
void RunInOrderInProcesses(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)>& produce,
                           const std::function<void(std::size_t, Outcome<Result>&)>& consume)
{
    if (jobs <= 1 || count <= 1) {
        RunInOrder<Result>(count, 1, produce, consume);
        return;
    }
    ProcessPool::RunInOrderOfBytes(
        count, jobs, [&](std::size_t k) { return ProcessPool::ToBytes(produce(k)); },
        [&](std::size_t k, Outcome<std::string>& bytes) {
            Outcome<Result> outcome = ProcessPool::OutcomeOfBytes<Result>(bytes);
            consume(k, outcome);
        });
}

// RunWalkInOrderOfBytes with the results of Result: walk calls the sink's
// Input with ProcessPool::ToBytes of its result.
template <class Result>
void RunWalkInProcesses(unsigned jobs, const std::function<void(ProcessPool::WalkSink&)>& walk,
                        const std::function<void(std::string&, Outcome<Result>&)>& consume,
                        const std::function<void(const std::string&, bool)>& tell)
{
    ProcessPool::RunWalkInOrderOfBytes(
        jobs, walk,
        [&](std::string& name, Outcome<std::string>& bytes) {
            Outcome<Result> outcome = ProcessPool::OutcomeOfBytes<Result>(bytes);
            consume(name, outcome);
        },
        tell);
}
