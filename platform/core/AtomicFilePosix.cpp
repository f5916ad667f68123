// The POSIX primitives of the save policy in AtomicFile.cpp.
#include "AtomicFileSystem.h"

#include "AtomicFile.h"
#include "SysUtils.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFileSystem {

const ErrorCodes Errors = {EISDIR, EACCES, EEXIST, ENOSPC};

bool IsDenied(int errorCode)
{
    return errorCode == EACCES || errorCode == EPERM;
}

NativeHandle NoHandle()
{
    return -1;
}

bool CloseNative(NativeHandle handle)
{
    return ::close(handle) == 0;
}

int LastError()
{
    return errno;
}

namespace {

// The most links followed in a row, as the system itself follows them.
constexpr int MaxLinkDepth = 40;

// The file that path ends at once every symbolic link on the way is
// followed, whether that file exists or not.
std::string ResolveTarget(const std::string& path)
{
    std::string target = path;
    for (int depth = 0; depth < MaxLinkDepth; ++depth) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length < 0)
            throw CreateFailure(errno);
        if (length == 0 || std::size_t(length) == sizeof link)
            throw CreateFailure(length == 0 ? ENOENT : ENAMETOOLONG);
        const std::string named(link, std::size_t(length));
        target = named.front() == '/' ? named : JoinPath(ExtractFileDir(target), named);
    }
    throw CreateFailure(ELOOP);
}

// O_TMPFILE is missing from the file system or the kernel.
bool UnnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// How an unnamed file is linked into its folder: through /proc.
std::string SelfLink(const Handle& file)
{
    return "/proc/self/fd/" + std::to_string(file.Native());
}

}  // namespace

Target LookAt(const std::string& path)
{
    Target target;
    target.path = ResolveTarget(path);
    const std::string parent = ExtractFileDir(target.path);
    target.folder = parent.empty() ? std::string(".") : parent;
    struct stat status {};
    if (::stat(target.path.c_str(), &status) != 0)
        return target;
    target.kind = S_ISDIR(status.st_mode)   ? Target::Kind::Folder
                  : S_ISREG(status.st_mode) ? Target::Kind::Regular
                                            : Target::Kind::Device;
    target.writable = (status.st_mode & 0222) != 0 && ::access(target.path.c_str(), W_OK) == 0;
    target.links = std::uint32_t(status.st_nlink);
    target.attributes = status.st_mode;
    target.owner = status.st_uid;
    target.group = status.st_gid;
    return target;
}

// Opened without waiting, so that a pipe that nobody reads fails with ENXIO
// instead of hanging; once open, the bytes go at the reader's pace.
Handle OpenThrough(const Target& target)
{
    Handle file(::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int flags = ::fcntl(file.Native(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Native(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw CreateFailure(errno);
    return file;
}

void ForEachName(const std::string& folder, const std::function<void(const std::string& name)>& visit)
{
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr)
        return;
    while (const dirent* entry = ::readdir(entries))
        if (entry->d_type != DT_DIR)
            visit(entry->d_name);
    ::closedir(entries);
}

// A save holds an exclusive lock on its temporary file from the moment the
// file exists until it has taken the target's name. Where the file system
// has no locks, nothing is deleted.
void DeleteIfStale(const std::string& folder, const std::string& name)
{
    const std::string path = JoinPath(folder, name);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    const Handle file(descriptor);
    struct stat status {};
    if (::fstat(file.Native(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::flock(file.Native(), LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
}

void CheckReplaceable(const Target&) {}

std::optional<Handle> CreateUnnamed(const std::string& folder, std::uint32_t mode)
{
#ifdef O_TMPFILE
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (descriptor < 0 && UnnamedFilesUnsupported(errno))
        return std::nullopt;
    Handle file(descriptor);
    // Without /proc it could get no name at the end.
    struct stat link {};
    if (::lstat(SelfLink(file).c_str(), &link) != 0)
        return std::nullopt;
    ::flock(file.Native(), LOCK_EX);  // no one else can reach it yet
    return file;
#else
    (void)folder;
    (void)mode;
    return std::nullopt;
#endif
}

// Locked before a cleaner could take it for a leftover. One that a cleaner
// deleted in between has no link left, and another name is tried.
std::optional<Handle> CreateNamed(const std::string& folder, const std::string& name, std::uint32_t mode)
{
    const int descriptor = ::open(JoinPath(folder, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0 && errno == EEXIST)
        return std::nullopt;
    Handle file(descriptor);
    if (::flock(file.Native(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return std::nullopt;  // a cleaner holds it, and deletes it
    struct stat status {};
    if (::fstat(file.Native(), &status) == 0 && status.st_nlink == 0)
        return std::nullopt;
    return file;
}

bool GiveName(const Handle& file, const std::string& folder, const std::string& name)
{
    if (::linkat(AT_FDCWD, SelfLink(file).c_str(), AT_FDCWD, JoinPath(folder, name).c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw CreateFailure(errno);
}

// Root can give any owner; anyone else only their own and a group they
// belong to.
bool TakeIdentity(const Handle& file, const Target& target)
{
    if (::fchown(file.Native(), target.owner, target.group) != 0) {
        if (errno == EPERM)
            return false;
        throw CreateFailure(errno);
    }
    // After the owner, which clears the set-user-ID and set-group-ID bits.
    if (::fchmod(file.Native(), target.attributes & 07777) != 0)
        throw CreateFailure(errno);
    return true;
}

std::size_t WriteSome(const Handle& file, std::span<const std::uint8_t> bytes)
{
    for (;;) {
        const ssize_t written = ::write(file.Native(), bytes.data(), bytes.size());
        if (written >= 0)
            return std::size_t(written);
        if (errno != EINTR)
            throw CreateFailure(errno);
    }
}

void Flush(const Handle& file)
{
    if (::fsync(file.Native()) != 0)
        throw CreateFailure(errno);
}

void PutInPlace(Handle&, const std::string& folder, const std::string& name, const Target& target)
{
    if (::rename(JoinPath(folder, name).c_str(), target.path.c_str()) != 0)
        throw CreateFailure(errno);
}

void RemoveName(const std::string& folder, const std::string& name)
{
    ::unlink(JoinPath(folder, name).c_str());
}

void SyncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;  // the rename stands; only its durability is at the system's mercy
    ::fsync(descriptor);
    ::close(descriptor);
}

Handle OpenInPlace(const Target& target)
{
    Handle file(::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (::fstat(file.Native(), &status) != 0)
        throw CreateFailure(errno);
    if (!S_ISREG(status.st_mode))
        throw CreateFailure(EINVAL);  // it changed since it was looked at
    return file;
}

void Reserve(const Handle& file, std::uint64_t size)
{
    struct stat status {};
    if (::fstat(file.Native(), &status) != 0)
        throw CreateFailure(errno);
    if (off_t(size) <= status.st_size)
        return;
    const int error = ::posix_fallocate(file.Native(), 0, off_t(size));
    if (error != 0) {
        (void)::ftruncate(file.Native(), status.st_size);
        throw CreateFailure(error);
    }
}

void SetSize(const Handle& file, std::uint64_t size)
{
    if (::ftruncate(file.Native(), off_t(size)) != 0)
        throw CreateFailure(errno);
}

}  // namespace AtomicFileSystem
