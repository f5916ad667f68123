// Folder search and the executable's path on POSIX systems.
#include "SysUtils.h"

#include "Utf8Code.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef __linux__
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

const char PathDelim = '/';
const char* const FolderDelimiters = "/";

std::string ExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < buffer.size())
            return std::string(buffer.data(), std::size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// Paths are the system's bytes: there is nothing to choose.
void UseNameEncoding(NameEncoding) {}

NameEncoding CurrentNameEncoding()
{
    return NameEncoding::Utf8;
}

std::FILE* OpenFileStream(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

NameCase NameCaseOfFolder(const std::string& folder)
{
#ifdef __linux__
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return NameCase::Sensitive;
        // A casefold folder of ext4 or f2fs carries the mark; FAT and exFAT
        // fold every name of the volume.
#ifndef FS_CASEFOLD_FL
    constexpr int FS_CASEFOLD_FL = 0x40000000;
#endif
    constexpr long ExfatMagic = 0x2011BAB0;
    int flags = 0;
    struct statfs fileSystem {};
    const bool folds = (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0) ||
                       (::fstatfs(descriptor, &fileSystem) == 0 &&
                        (fileSystem.f_type == MSDOS_SUPER_MAGIC || static_cast<long>(fileSystem.f_type) == ExfatMagic));
    ::close(descriptor);
    return folds ? NameCase::Ignored : NameCase::Sensitive;
#else
    (void)folder;
    return NameCase::Sensitive;
#endif
}

std::string NameWithoutCase(const std::string& name)
{
    // The letters of UTF-8 through the C library's Unicode tables; a byte
    // that is no part of UTF-8 stays as it is.
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::string out;
    for (std::size_t k = 0; k < name.size();) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8CodeAt(name, k, code);
        if (length == 0) {
            out += name[k++];
            continue;
        }
        if (unicode != locale_t{})
            code = static_cast<std::uint32_t>(::towupper_l(static_cast<wint_t>(code), unicode));
        else if (code < 0x80)
            code = static_cast<std::uint32_t>(std::toupper(static_cast<int>(code)));
        AppendUtf8Code(out, code);
        k += length;
    }
    return out;
}

void UseBinaryStandardStreams() {}

bool StandardOutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) != 0;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

unsigned StandardErrorColumns()
{
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

unsigned UsableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

int GetFileStatus(const std::string& path, FileStatus& status)
{
    struct stat found {};
    if (::stat(path.c_str(), &found) != 0)
        return errno;
    status.identity = {static_cast<std::uint64_t>(found.st_dev), static_cast<std::uint64_t>(found.st_ino)};
    status.isFolder = S_ISDIR(found.st_mode);
    status.isRegularFile = S_ISREG(found.st_mode);
    return 0;
}

struct SearchHandle {
    explicit SearchHandle(DIR* directory, std::string folder) : directory(directory), folder(std::move(folder)) {}
    ~SearchHandle() { ::closedir(directory); }
    SearchHandle(const SearchHandle&) = delete;
    SearchHandle& operator=(const SearchHandle&) = delete;

    int Descriptor() const { return ::dirfd(directory); }

    DIR* directory;
    std::string folder;
    // Made when first asked for, from a descriptor of its own.
    std::shared_ptr<const OpenFolder> shared;
};

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;

std::int64_t TSearchRec::Size() const
{
    struct stat status {};
    // Looked up from the open folder: no walk of the folder's path again.
    if (!Handle || ::fstatat(Handle->Descriptor(), Name.c_str(), &status, 0) != 0)
        return 0;
    return status.st_size;
}

namespace {

bool MatchesMask(const std::string& mask, const std::string& name)
{
    // "*.*" is the classic "every entry", dot or no dot.
    if (mask == "*" || mask == "*.*")
        return true;
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

EntryKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return EntryKind::RegularFile;
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

}  // namespace

EntryKind KindOfFolderEntry(int folder, const char* name, unsigned char type)
{
    switch (type) {
    case DT_REG:
        return EntryKind::RegularFile;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Unknown;
    case DT_UNKNOWN: {
        struct stat status {};
        return ::fstatat(folder, name, &status, 0) == 0 ? KindOfMode(status.st_mode) : EntryKind::Unknown;
    }
    default:
        return EntryKind::Other;
    }
}

namespace {

int AttributesOf(const std::string& name, EntryKind kind)
{
    int attributes = 0;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= faHidden;  // the file system's own convention for hidden entries
    attributes |= kind == EntryKind::Folder ? faDirectory : faArchive;
    return attributes;
}

}  // namespace

int FindNext(TSearchRec& rec)
{
    if (!rec.Handle)
        return EBADF;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(rec.Handle->directory);
        if (entry == nullptr)
            return errno != 0 ? errno : ENOENT;
        if (!MatchesMask(rec.Mask, entry->d_name))
            continue;
        const EntryKind kind = KindOfFolderEntry(rec.Handle->Descriptor(), entry->d_name, entry->d_type);
        const int attributes = AttributesOf(entry->d_name, kind);
        if (attributes & rec.ExcludeAttr)
            continue;
        rec.Name = entry->d_name;
        rec.Attr = attributes;
        rec.Kind = kind;
        return 0;
    }
}

FolderEntry CurrentEntry(const TSearchRec& rec)
{
    if (!rec.Handle)
        return {nullptr, rec.Name, rec.Kind};
    SearchHandle& search = *rec.Handle;
    if (!search.shared)
        search.shared =
            std::make_shared<const OpenFolder>(search.folder, ::fcntl(search.Descriptor(), F_DUPFD_CLOEXEC, 0));
    return {search.shared, rec.Name, rec.Kind};
}

int FindFirst(const std::string& pattern, int attr, TSearchRec& rec)
{
    FindClose(rec);
    const std::size_t separator = pattern.rfind('/');
    const std::string folder = separator == std::string::npos ? "." : pattern.substr(0, separator + 1);
    rec.Mask = separator == std::string::npos ? pattern : pattern.substr(separator + 1);
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return errno;
    rec.Handle = std::make_unique<SearchHandle>(directory, folder);
    const int result = FindNext(rec);
    if (result != 0)
        FindClose(rec);
    return result;
}

void FindClose(TSearchRec& rec)
{
    rec.Handle.reset();
}
