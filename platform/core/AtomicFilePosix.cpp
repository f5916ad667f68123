// The atomic save on POSIX systems: an unnamed or a named temporary file,
// written piece by piece, fsync, rename; or, where that would lose what the
// file is, a write in place.
#include "AtomicFile.h"

#include "AtomicFileFailure.h"
#include "Exceptions.h"
#include "SysUtils.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using AtomicFileSystem::CreateFailure;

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

std::string FolderOf(const std::string& target)
{
    const std::string parent = ExtractFileDir(target);
    return parent.empty() ? std::string(".") : parent;
}

// A save holds an exclusive lock on its temporary file from the moment the
// file exists until it has taken the target's name, so a leftover whose lock
// can be had belongs to a save that died. Where the file system has no
// locks, nothing is deleted.
void DeleteStaleLeftovers(const std::string& folder)
{
    if (!FirstSaveInto(folder))
        return;
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr)
        return;
    const int folderDescriptor = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsUnfinishedSaveName(entry->d_name))
            continue;
        const int descriptor =
            ::openat(folderDescriptor, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status {};
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderDescriptor, entry->d_name, 0);
        ::close(descriptor);
    }
    ::closedir(entries);
}

// The new content's file: open, locked, and named only once it has a name.
class Temporary {
public:
    Temporary() = default;
    Temporary(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    Temporary(Temporary&& other) noexcept { *this = std::move(other); }
    Temporary& operator=(Temporary&& other) noexcept
    {
        std::swap(descriptor_, other.descriptor_);
        std::swap(path_, other.path_);
        return *this;
    }
    // A file that did not take the target's name goes away again.
    ~Temporary()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    int Descriptor() const { return descriptor_; }
    const std::string& Path() const { return path_; }
    void Named(std::string path) { path_ = std::move(path); }
    // The name is the target's now; the lock is let go with the descriptor.
    void Renamed()
    {
        path_.clear();
        ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1;
    std::string path_;
};

// O_TMPFILE is missing from the file system or the kernel.
bool UnnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// The fallback where a file cannot start unnamed: a new file of our own name,
// locked before a cleaner could take it for a leftover. One that a cleaner
// deleted in between has no link left, and another name is tried.
Temporary CreateNamedTemporary(const std::string& folder, mode_t mode)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = JoinPath(folder, UnfinishedSaveName(RandomSaveToken()));
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            throw CreateFailure(errno);
        struct stat status {};
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(descriptor);  // a cleaner holds it, and deletes it
            continue;
        }
        if (::fstat(descriptor, &status) == 0 && status.st_nlink == 0) {
            ::close(descriptor);
            continue;
        }
        return Temporary(descriptor, std::move(path));
    }
    throw CreateFailure(EEXIST);
}

// Unnamed where the system can, named at once elsewhere.
Temporary CreateTemporary(const std::string& folder, mode_t mode)
{
#ifdef O_TMPFILE
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (descriptor >= 0) {
        ::flock(descriptor, LOCK_EX);  // no one else can reach it yet
        return Temporary(descriptor, {});
    }
    if (!UnnamedFilesUnsupported(errno))
        throw CreateFailure(errno);
#endif
    return CreateNamedTemporary(folder, mode);
}

// Linking an unnamed file needs /proc, or the right to read any file.
class NamingUnavailable {};

// An unnamed file gets a name for the instant between this and the rename,
// since rename is what replaces a file atomically.
void GiveName(Temporary& file, const std::string& folder)
{
    if (!file.Path().empty())
        return;
    const std::string self = "/proc/self/fd/" + std::to_string(file.Descriptor());
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = JoinPath(folder, UnfinishedSaveName(RandomSaveToken()));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(file.Descriptor(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)) {
            file.Named(std::move(path));
            return;
        }
        if (errno != EEXIST)
            throw NamingUnavailable();
    }
    throw CreateFailure(EEXIST);
}

void WriteAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw CreateFailure(errno);
        if (written == 0)
            throw CreateFailure(ENOSPC);
        done += std::size_t(written);
    }
}

void SyncFolder(const std::string& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;  // the rename stands; only its durability is at the system's mercy
    ::fsync(descriptor);
    ::close(descriptor);
}

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor)
    {
        if (descriptor_ < 0)
            throw CreateFailure(errno);
    }
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(Descriptor&& other) noexcept { std::swap(descriptor_, other.descriptor_); }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    operator int() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

// A device or a pipe holds no old content to lose, and a regular file put in
// its place would take it from everyone else who uses it: such a target is
// written into as it is. It is opened without waiting, so that a pipe that
// nobody reads fails with ENXIO instead of hanging; once open, the bytes go
// at the reader's pace.
Descriptor OpenThrough(const std::string& target)
{
    Descriptor descriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw CreateFailure(errno);
    return descriptor;
}

// The file keeps its inode, and with it every link, its owner and its mode;
// but its old bytes are overwritten where they are. The space is reserved
// first, so that a full disk fails before any old byte changes; after that,
// only a crash in the middle of the write can leave old and new bytes mixed.
void WriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes)
{
    const Descriptor descriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        throw CreateFailure(errno);
    if (!S_ISREG(status.st_mode))
        throw CreateFailure(EINVAL);  // it changed since it was looked at
    if (off_t(bytes.size()) > status.st_size) {
        const int error = ::posix_fallocate(descriptor, 0, off_t(bytes.size()));
        if (error != 0) {
            (void)::ftruncate(descriptor, status.st_size);
            throw CreateFailure(error);
        }
    }
    WriteAll(descriptor, bytes);
    if (::ftruncate(descriptor, off_t(bytes.size())) != 0 || ::fsync(descriptor) != 0)
        throw CreateFailure(errno);
}

// The owner, group and mode of the file being replaced. Root can give any
// owner; anyone else only their own and a group they belong to.
bool TakeIdentity(int descriptor, const struct stat& existing)
{
    if (::fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
        if (errno == EPERM)
            return false;
        throw CreateFailure(errno);
    }
    // After the owner, which clears the set-user-ID and set-group-ID bits.
    if (::fchmod(descriptor, existing.st_mode & 07777) != 0)
        throw CreateFailure(errno);
    return true;
}

// Where an unnamed file can get no name, its bytes go over into a named one
// of the same identity, a piece at a time.
Temporary NamedCopy(const Temporary& unnamed, const std::string& folder, const struct stat* existing)
{
    Temporary named = CreateNamedTemporary(folder, existing ? existing->st_mode & 0777 : 0666);
    if (existing && !TakeIdentity(named.Descriptor(), *existing))
        throw CreateFailure(EPERM);  // the unnamed file took it; this one is no different
    std::vector<std::uint8_t> piece(64 << 10);
    for (off_t at = 0;;) {
        const ssize_t read = ::pread(unnamed.Descriptor(), piece.data(), piece.size(), at);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw CreateFailure(errno);
        if (read == 0)
            return named;
        WriteAll(named.Descriptor(), std::span(piece.data(), std::size_t(read)));
        at += read;
    }
}

// Which target takes which way, and why:
// - A folder, or a file without write permission, is refused.
// - A device or a pipe is written into, never replaced, and opened without
//   waiting: a pipe that nobody reads fails with "No such device or address"
//   instead of freezing the caller. Each piece goes to it as it comes.
// - A symbolic link, dangling or not, is followed to the file it names, which
//   is then created or replaced; the link stays a link.
// - Any other file is replaced by rename, so that a crash leaves either the
//   old bytes or the new ones. On Linux the new file starts unnamed in the
//   target's folder (O_TMPFILE) and is named only for the instant before the
//   rename, so that a save killed while it writes leaves nothing behind;
//   where it cannot be named (no /proc), its bytes are copied into a named
//   one then. Elsewhere, or where the file system cannot, it is named at once
//   with UnfinishedSaveName; such a leftover of a killed save is deleted by
//   the next save into its folder. The new file takes the old one's owner,
//   group and mode first. Each piece goes to the new file as it comes.
// - A file with other hard links, a file whose owner or group the caller
//   cannot give to a new file, and a writable file in a folder where no new
//   file can be created keep their inode: they are written in place
//   (WriteInPlace), after the space is reserved. There the old bytes are at
//   risk from a crash in the middle of the write, but never from a full disk.
//   The reservation needs the final size, so there the pieces are held in
//   memory until Commit and written together: these are rare targets, and a
//   full disk must still fail before any old byte changes.
class PosixTarget final : public AtomicFileWriter::Target {
public:
    explicit PosixTarget(const std::string& path) : path_(path) { Begin(); }
    void Append(std::span<const std::uint8_t> bytes) override;
    void Commit() override;

private:
    enum class Way { Through, Rename, InPlace };

    void Begin();

    std::string path_;  // as the caller named it
    std::string target_;
    std::string folder_;
    struct stat existing_ {};
    bool replacing_ = false;
    Way way_ = Way::Rename;
    Descriptor device_;
    Temporary file_;
    std::vector<std::uint8_t> pending_;
};

void PosixTarget::Begin()
{
    target_ = ResolveTarget(path_);
    folder_ = FolderOf(target_);
    replacing_ = ::stat(target_.c_str(), &existing_) == 0;
    if (replacing_) {
        if (S_ISDIR(existing_.st_mode))
            throw CreateFailure(EISDIR);
        if (!S_ISREG(existing_.st_mode)) {
            way_ = Way::Through;
            device_ = OpenThrough(target_);
            return;
        }
        // A file without write permission is read-only, for its owner and for root alike.
        if ((existing_.st_mode & 0222) == 0 || ::access(target_.c_str(), W_OK) != 0)
            throw CreateFailure(EACCES);
    }
    DeleteStaleLeftovers(folder_);
    // A second name would keep the old bytes after a rename.
    way_ = replacing_ && existing_.st_nlink > 1 ? Way::InPlace : Way::Rename;
    if (way_ == Way::InPlace)
        return;
    try {
        file_ = CreateTemporary(folder_, replacing_ ? existing_.st_mode & 0777 : 0666);
    } catch (const CreateFailure& failure) {
        const bool denied = failure.errorCode == EACCES || failure.errorCode == EPERM;
        if (!replacing_ || !denied)
            throw;
        way_ = Way::InPlace;
        return;
    }
    if (replacing_ && !TakeIdentity(file_.Descriptor(), existing_)) {
        file_ = Temporary();
        way_ = Way::InPlace;
    }
}

void PosixTarget::Append(std::span<const std::uint8_t> bytes)
{
    switch (way_) {
    case Way::Through:
        return WriteAll(device_, bytes);
    case Way::Rename:
        return WriteAll(file_.Descriptor(), bytes);
    case Way::InPlace:
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return;
    }
}

void PosixTarget::Commit()
{
    if (way_ == Way::Through)
        return;
    if (way_ == Way::InPlace)
        return WriteInPlace(target_, pending_);
    if (::fsync(file_.Descriptor()) != 0)
        throw CreateFailure(errno);
    try {
        GiveName(file_, folder_);
    } catch (const NamingUnavailable&) {
        file_ = NamedCopy(file_, folder_, replacing_ ? &existing_ : nullptr);
        if (::fsync(file_.Descriptor()) != 0)
            throw CreateFailure(errno);
    }
    if (::rename(file_.Path().c_str(), target_.c_str()) != 0)
        throw CreateFailure(errno);
    file_.Renamed();
    SyncFolder(folder_);
}

}  // namespace

std::unique_ptr<AtomicFileWriter::Target> AtomicFileWriter::Open(const std::string& path)
{
    return std::make_unique<PosixTarget>(path);
}
