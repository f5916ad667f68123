#include "ByteSource.h"

#include <algorithm>
#include <cstring>

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // An empty span may have no buffer to copy into.
    if (out.empty() || offset >= bytes_.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
}

void FileSource::ReadHead()
{
    if (size_ > 0)
        headSize_ = ReadFromFile(0, std::span(head_).first(std::min<std::uint64_t>(size_, HeadBytes)));
}

std::uint64_t FileSource::Size() const
{
    if (!sizeKnown_) {
        // Never less than what has been read already.
        size_ = std::max<std::uint64_t>(SizeOfFile(), headSize_);
        sizeKnown_ = true;
    }
    return size_;
}

std::size_t FileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    if (out.empty())
        return 0;
    std::size_t fromHead = 0;
    if (offset < headSize_) {
        fromHead = std::min<std::uint64_t>(out.size(), headSize_ - offset);
        std::memcpy(out.data(), head_.data() + offset, fromHead);
        // Short only where the file itself ended.
        if (fromHead == out.size() || headSize_ < HeadBytes)
            return fromHead;
    }
    return fromHead + ReadFromFile(offset + fromHead, out.subspan(fromHead));
}
