// The POSIX primitives of the save policy in AtomicFile.cpp.
#include "AtomicFileSystem.h"

#include "AtomicFile.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace AtomicFileSystem {

const ErrorCodes Errors = {EISDIR, EEXIST, ENOSPC};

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

// O_TMPFILE is missing from the file system or the kernel.
bool UnnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// An open descriptor's name in /proc: how an unnamed file is linked into
// its folder, and how an entry of the opened folder is reached by a path.
std::string SelfLink(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

int FolderOf(const Target& target)
{
    return target.folderHandle->Native();
}

// The folder is opened for reading where it may be, since a flush and a
// listing need that; a folder that may only be searched is opened for the
// names alone, and then neither flushed nor cleared of leftovers.
Handle OpenFolder(const std::string& folder)
{
    const int readable = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0 || errno != EACCES)
        return Handle(readable);
    return Handle(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool IsAppendOnly(const Handle& folder)
{
    int flags = 0;
    return ::ioctl(folder.Native(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

// What cannot be read or set of an attribute is no failure: it is not the
// writer's to keep.
bool IsAttributeRefused(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP || error == ENODATA || error == ERANGE ||
           error == E2BIG || error == EINVAL;
}

// Gives to to every extended attribute of the file that names lists and
// read reads, the access list (system.posix_acl_access) among them.
template <typename List, typename Read>
void CopyAttributes(int to, List list, Read read)
{
    std::vector<char> names(4096);
    ssize_t length;
    while ((length = list(names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 4);
    if (length < 0) {
        if (IsAttributeRefused(errno))
            return;
        throw CreateFailure(errno);
    }
    std::vector<char> value(4096);
    for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
        ssize_t size;
        while ((size = read(name, value.data(), value.size())) < 0 && errno == ERANGE)
            value.resize(value.size() * 4);
        if (size < 0 && IsAttributeRefused(errno))
            continue;
        if (size < 0)
            throw CreateFailure(errno);
        if (::fsetxattr(to, name, value.data(), std::size_t(size), 0) != 0 && !IsAttributeRefused(errno))
            throw CreateFailure(errno);
    }
}

}  // namespace

// Every symbolic link on the way to the file is followed, whether that file
// exists or not, each in the folder opened for it; the file is then looked
// at in its folder, which every later step uses.
Target LookAt(const std::string& path, const Target* neighbour)
{
    Target target;
    target.path = path;
    struct stat status {};
    for (int depth = 0;; ++depth) {
        if (depth == MaxLinkDepth)
            throw CreateFailure(ELOOP);
        const std::size_t slash = target.path.find_last_of('/');
        target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
        target.name = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
        if (target.name.empty() || target.name == "." || target.name == "..")
            throw CreateFailure(EISDIR);  // the path ends in a folder
        if (neighbour && neighbour->folder == target.folder) {
            target.folderHandle = neighbour->folderHandle;
            target.appendOnlyFolder = neighbour->appendOnlyFolder;
        } else {
            target.folderHandle = std::make_shared<const Handle>(OpenFolder(target.folder));
            target.appendOnlyFolder = IsAppendOnly(*target.folderHandle);
        }
        if (::fstatat(FolderOf(target), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                throw CreateFailure(errno);
            return target;
        }
        if (!S_ISLNK(status.st_mode))
            break;
        char link[PATH_MAX];
        const ssize_t length = ::readlinkat(FolderOf(target), target.name.c_str(), link, sizeof link);
        if (length < 0)
            throw CreateFailure(errno);
        if (length == 0 || std::size_t(length) == sizeof link)
            throw CreateFailure(length == 0 ? ENOENT : ENAMETOOLONG);
        const std::string named(link, std::size_t(length));
        target.path = named.front() == '/' ? named : JoinPath(ExtractFileDir(target.path), named);
    }
    target.kind = S_ISDIR(status.st_mode)   ? Target::Kind::Folder
                  : S_ISREG(status.st_mode) ? Target::Kind::Regular
                                            : Target::Kind::Device;
    // A file without write permission is read-only, for its owner and for
    // root alike; otherwise the system says why it may not be written.
    if ((status.st_mode & 0222) == 0)
        target.refusal = EACCES;
    else if (::faccessat(FolderOf(target), target.name.c_str(), W_OK, 0) != 0)
        target.refusal = errno;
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
    Handle file(
        ::openat(FolderOf(target), target.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    const int flags = ::fcntl(file.Native(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Native(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw CreateFailure(errno);
    return file;
}

void ForEachName(const Target& target, const std::function<void(const std::string& name)>& visit)
{
    const int listing = ::openat(FolderOf(target), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries))
        if (entry->d_type != DT_DIR)
            visit(entry->d_name);
    ::closedir(entries);
}

// A save holds an exclusive lock on its temporary file from the moment the
// file exists until it has taken the target's name. Where the file system
// has no locks, nothing is deleted.
void DeleteIfStale(const Target& target, const std::string& name)
{
    const int descriptor =
        ::openat(FolderOf(target), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    const Handle file(descriptor);
    struct stat status {};
    if (::fstat(file.Native(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::flock(file.Native(), LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(FolderOf(target), name.c_str(), 0);
}

void CheckReplaceable(const Target&) {}

std::optional<Handle> CreateUnnamed(const Target& target, std::uint32_t mode)
{
#ifdef O_TMPFILE
    const int descriptor = ::openat(FolderOf(target), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (descriptor < 0 && UnnamedFilesUnsupported(errno))
        return std::nullopt;
    Handle file(descriptor);
    // Without /proc it could get no name at the end.
    static const bool nameable = ::access("/proc/self/fd", X_OK) == 0;
    if (!nameable)
        return std::nullopt;
    return file;
#else
    (void)target;
    (void)mode;
    return std::nullopt;
#endif
}

// Locked before a cleaner could take it for a leftover. One that a cleaner
// deleted in between has no link left, and another name is tried.
std::optional<Handle> CreateNamed(const Target& target, const std::string& name, std::uint32_t mode)
{
    const int descriptor =
        ::openat(FolderOf(target), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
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

// A file that takes the name of a leftover is locked before, so that no
// cleaner takes it for one; the target's own name needs no lock.
bool GiveName(const Handle& file, const Target& target, const std::string& name)
{
    if (name != target.name)
        ::flock(file.Native(), LOCK_EX);  // no one else can reach it yet
    if (::linkat(AT_FDCWD, SelfLink(file.Native()).c_str(), FolderOf(target), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw CreateFailure(errno);
}

// Root can give any owner; anyone else only their own and a group they
// belong to. The mode comes before the access list, which sets the group's
// bits to its mask again: the mask must not become the group's own entry.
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
    const int old =
        ::openat(FolderOf(target), target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old >= 0) {
        const Handle source(old);
        CopyAttributes(
            file.Native(), [&](char* names, std::size_t size) { return ::flistxattr(old, names, size); },
            [&](const char* name, void* value, std::size_t size) { return ::fgetxattr(old, name, value, size); });
    } else {
        // A file that the writer may not read keeps what can be reached by its name.
        const std::string byName = SelfLink(FolderOf(target)) + "/" + target.name;
        CopyAttributes(
            file.Native(), [&](char* names, std::size_t size) { return ::llistxattr(byName.c_str(), names, size); },
            [&](const char* name, void* value, std::size_t size) {
                return ::lgetxattr(byName.c_str(), name, value, size);
            });
    }
    // The set-group-ID bit, which the access list may have cleared.
    struct stat now {};
    if (::fstat(file.Native(), &now) == 0 && (now.st_mode & 07777) != (target.attributes & 07777) &&
        ::fchmod(file.Native(), target.attributes & 07777) != 0)
        throw CreateFailure(errno);
    return true;
}

// A pipe whose reader left fails the write with EPIPE, "Broken pipe", where
// the signal would end the program without a word: it is held off during
// the write, and the one that the write raised is taken.
std::size_t WriteSome(const Handle& file, std::span<const std::uint8_t> bytes, bool through)
{
    // One write, begun again when a signal cut it short.
    const auto writeOnce = [&] {
        ssize_t written;
        do
            written = ::write(file.Native(), bytes.data(), bytes.size());
        while (written < 0 && errno == EINTR);
        return written;
    };
    if (!through) {
        const ssize_t written = writeOnce();
        if (written < 0)
            throw CreateFailure(errno);
        return std::size_t(written);
    }
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = writeOnce();
    const int error = errno;
    if (written < 0 && error == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec now{};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (written < 0)
        throw CreateFailure(error);
    return std::size_t(written);
}

void Flush(const Handle& file)
{
    if (::fsync(file.Native()) != 0)
        throw CreateFailure(errno);
}

void PutInPlace(Handle&, const std::string& name, const Target& target)
{
    if (::renameat(FolderOf(target), name.c_str(), FolderOf(target), target.name.c_str()) != 0)
        throw CreateFailure(errno);
}

void RemoveName(const Target& target, const std::string& name)
{
    ::unlinkat(FolderOf(target), name.c_str(), 0);
}

bool SyncFileSystem(const Target& target)
{
    if (::syncfs(FolderOf(target)) == 0)
        return true;
    if (errno == EBADF)
        return false;
    throw CreateFailure(errno);
}

std::optional<std::uint64_t> FileSystemOf(const Target& target)
{
    struct stat status {};
    if (::fstat(FolderOf(target), &status) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_dev);
}

// A folder opened for its names alone (EBADF) cannot be flushed, and some
// file systems have nothing to flush (EINVAL); the rename stands there at
// the system's mercy. Any other failure is the save's.
void SyncFolder(const Target& target)
{
    if (::fsync(FolderOf(target)) != 0 && errno != EBADF && errno != EINVAL)
        throw CreateFailure(errno);
}

Handle OpenInPlace(const Target& target)
{
    const int create = target.kind == Target::Kind::Missing ? O_CREAT | O_EXCL : 0;
    Handle file(::openat(FolderOf(target), target.name.c_str(),
                         O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | create, 0666));
    struct stat status {};
    if (::fstat(file.Native(), &status) != 0)
        throw CreateFailure(errno);
    if (!S_ISREG(status.st_mode))
        throw CreateFailure(EINVAL);  // it changed since it was looked at
    while (::flock(file.Native(), LOCK_EX) != 0)
        if (errno != EINTR)
            throw CreateFailure(errno);
    return file;
}

// The file keeps its old size, and the write extends it: a crash before
// the write ends then leaves no zeros after the old bytes. A file system
// that cannot reserve without growing the file gets the growing reservation.
void Reserve(const Handle& file, std::span<const std::uint8_t> bytes)
{
    const std::uint64_t size = bytes.size();
    struct stat status {};
    if (::fstat(file.Native(), &status) != 0)
        throw CreateFailure(errno);
    if (off_t(size) <= status.st_size)
        return;
    int error = ::fallocate(file.Native(), FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0 ? 0 : errno;
    if (error == EOPNOTSUPP || error == ENOSYS)
        error = ::posix_fallocate(file.Native(), 0, off_t(size));
    if (error != 0) {
        // Gives back what a partial reservation took; the reservation's own
        // failure is the one to report, so this one's result is not.
        [[maybe_unused]] const int shrunk = ::ftruncate(file.Native(), status.st_size);
        throw CreateFailure(error);
    }
}

void SetSize(const Handle& file, std::uint64_t size)
{
    if (::ftruncate(file.Native(), off_t(size)) != 0)
        throw CreateFailure(errno);
}

}  // namespace AtomicFileSystem
