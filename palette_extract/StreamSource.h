// A stream as the readers' bytes: standard input, or a pipe or device named
// as a PATH. It is read only as far as a reader asks, and what has been
// read is kept, since the readers go back to earlier offsets; so a PNG's
// table is had from its first chunks, while a PCX, whose table ends it, or
// a file told by its size is read to its end.
#pragma once

#include "ByteSource.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class StreamSource final : public ByteSource {
public:
    // Reads stream, which stays open and the caller's.
    explicit StreamSource(std::FILE* stream) : stream_(stream) {}

    // Each raises EReadError when the stream holds more than
    // Limits::MaxStreamBytes and a reader asks past them, or when a read fails.
    std::uint64_t Size() const override;
    bool Reaches(std::uint64_t end) const override;
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    // Reads on until the bytes held reach end or the stream ends.
    void ReadUpTo(std::uint64_t end) const;

    std::FILE* stream_;
    mutable std::vector<std::uint8_t> bytes_;
    mutable bool ended_ = false;
};
