// Random-access bytes for the readers: a file read on demand, or memory.
// The readers pull only what they need, so a header-and-table read never
// touches the pixels and a full load never holds the whole file at once.
#pragma once

#include "SysUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The size at the time the source was opened, or first asked for. A file
    // may shrink later; ReadAt then simply returns fewer bytes.
    virtual std::uint64_t Size() const = 0;

    // Whether the data goes on at least to offset end. Cheaper than Size()
    // where the answer is known from what has been read.
    virtual bool Reaches(std::uint64_t end) const { return end <= Size(); }

    // Copies up to out.size() bytes from offset; returns how many it copied,
    // fewer only at the end of the data.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// A file opened for reading. Opening raises EFOpenError with the file's path
// and the system's text; a folder is refused the same way, since it holds no
// picture.
class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string& path);
    // The entry of an open folder, opened from there by name where the system
    // can, and path in messages. An entry that the folder read calls a
    // regular file is not asked its kind or size again: a first read that
    // comes back short tells where it ends, and only where the readers need
    // more than that is the size looked up.
    FileSource(const std::string& path, const FolderEntry& entry);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t Size() const override;
    bool Reaches(std::uint64_t end) const override { return end <= headSize_ || end <= Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    // Reads from the file itself, past the head; one for each system.
    std::size_t ReadFromFile(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // The size from the file itself, for a source opened without it; one for each system.
    std::uint64_t SizeOfFile() const;
    // Called by each system's constructor once the size is known.
    void ReadHead();
    // POSIX only: opening by path; taking the kind and size from the open
    // file itself, then reading the head; and reading the head of a file
    // known to be regular before its size is known, where a head that comes
    // back short is the whole file.
    void OpenByPath(const std::string& path);
    void TakeStatus(const std::string& path, std::intptr_t descriptor);
    void ReadHeadOfRegularFile(const std::string& path);

    // The first bytes, read once at opening: the file header, the
    // information header and the colour table of a bitmap all lie there, and
    // the readers ask for them in several small reads.
    static constexpr std::size_t HeadBytes = 4096;

    // A descriptor, or a HANDLE on Windows; -1 is "none" on both.
    std::intptr_t handle_ = -1;
    mutable std::uint64_t size_ = 0;
    mutable bool sizeKnown_ = true;
    std::array<std::uint8_t, HeadBytes> head_;
    std::size_t headSize_ = 0;
};

// Little-endian fields of a byte block that has already been read in full.
inline std::uint16_t ReadUInt16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t ReadUInt32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

inline std::int32_t ReadInt32(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(ReadUInt32(bytes));
}
