// Reading picture files on POSIX systems.
#include "ByteSource.h"

#include "Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Non-blocking, so that a named pipe in the folder cannot stall the open.
constexpr int OpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

}  // namespace

FileSource::FileSource(const std::string& path, const FolderEntry& entry)
{
    if (!entry.folder) {
        OpenByPath(path);
        return;
    }
    int descriptor = -1;
    {
        const OpenFolder::Lease folder = entry.folder->Lend();
        if (folder.Handle() < 0) {
            OpenByPath(path);
            return;
        }
        descriptor = ::openat(static_cast<int>(folder.Handle()), entry.name.c_str(), OpenFlags);
    }
    if (descriptor < 0)
        RaiseFileOpenError(path, errno);
    if (entry.kind != EntryKind::RegularFile) {
        TakeStatus(path, descriptor);
        return;
    }
    handle_ = descriptor;
    ReadHeadOfRegularFile(path);
}

FileSource::FileSource(const std::string& path)
{
    OpenByPath(path);
}

void FileSource::OpenByPath(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), OpenFlags);
    if (descriptor < 0)
        RaiseFileOpenError(path, errno);
    TakeStatus(path, descriptor);
}

void FileSource::TakeStatus(const std::string& path, std::intptr_t handle)
{
    const int descriptor = static_cast<int>(handle);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        RaiseFileOpenError(path, error);
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        RaiseFileOpenError(path, EISDIR);
    }
    // A pipe, device or socket holds no picture file, and reading one could
    // wait for ever: refused as the entry that cannot be read that it is.
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw EFOpenError("Cannot open file \"" + path + "\". Not a regular file");
    }
    handle_ = descriptor;
    size_ = static_cast<std::uint64_t>(status.st_size);
    ReadHead();
}

void FileSource::ReadHeadOfRegularFile(const std::string& path)
{
    const int descriptor = static_cast<int>(handle_);
    ssize_t got;
    do
        got = ::pread(descriptor, head_.data(), head_.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EISDIR) {
        // Made a folder since the folder read: refused as a folder always is.
        ::close(descriptor);
        handle_ = -1;
        RaiseFileOpenError(path, EISDIR);
    }
    // A regular file reads short only where it ends; an error leaves it as empty as a failed read does.
    headSize_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    size_ = headSize_;
    sizeKnown_ = headSize_ < HeadBytes;
}

std::uint64_t FileSource::SizeOfFile() const
{
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

FileSource::~FileSource()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

std::size_t FileSource::ReadFromFile(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    const int descriptor = static_cast<int>(handle_);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(descriptor, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // end of file, or an error that leaves the rest unread
        done += static_cast<std::size_t>(got);
    }
    return done;
}
