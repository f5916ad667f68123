#include "StreamSource.h"

#include "Exceptions.h"
#include "Limits.h"

#include <algorithm>
#include <cstring>
#include <string>

void StreamSource::ReadUpTo(std::uint64_t end) const
{
    // One byte past the cap tells a stream of exactly the cap from a longer one.
    const std::uint64_t wanted = std::min(end, Limits::MaxStreamBytes + 1);
    while (!ended_ && bytes_.size() < wanted) {
        const std::size_t had = bytes_.size();
        // What is asked for, and no more than a piece at a time: a stream
        // that lies about its length gets no buffer it has not filled.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - had, 64 << 10));
        bytes_.resize(had + piece);
        const std::size_t got = std::fread(bytes_.data() + had, 1, piece, stream_);
        bytes_.resize(had + got);
        if (got < piece) {
            if (std::ferror(stream_) != 0)
                throw EReadError(Messages::StreamReadError);
            ended_ = true;
        }
    }
    if (bytes_.size() > Limits::MaxStreamBytes)
        throw EReadError("more than " + std::to_string(Limits::MaxStreamBytes >> 20) + " MiB in a stream");
}

std::uint64_t StreamSource::Size() const
{
    ReadUpTo(Limits::MaxStreamBytes + 1);
    return bytes_.size();
}

bool StreamSource::Reaches(std::uint64_t end) const
{
    ReadUpTo(end);
    return end <= bytes_.size();
}

std::size_t StreamSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (out.empty())
        return 0;
    // An offset and a size from a file may add up past 64 bits' reach.
    ReadUpTo(offset > UINT64_MAX - out.size() ? UINT64_MAX : offset + out.size());
    if (offset >= bytes_.size())
        return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
}
