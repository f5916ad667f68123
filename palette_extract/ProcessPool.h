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

// RunInOrderInProcesses on results already made bytes. Raises
// std::logic_error, starting no process, when another thread runs in the
// calling process: fork copies only the calling thread, and a lock that
// another one held would stay taken in every worker.
void RunInOrderOfBytes(std::size_t count, unsigned jobs, const std::function<std::string(std::size_t)>& produce,
                       const std::function<void(std::size_t, Outcome<std::string>&)>& consume);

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
            Outcome<Result> outcome;
            if (bytes.error) {
                outcome.error = bytes.error;
            } else {
                Result value{};
                ProcessPool::FromBytes(std::move(*bytes.value), value);
                outcome.value.emplace(std::move(value));
            }
            consume(k, outcome);
        });
}
