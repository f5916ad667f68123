// Folder search and the executable's path on POSIX systems.
#include "SysUtils.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

void UseBinaryStandardStreams() {}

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

    DIR* directory;
    std::string folder;
};

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;

namespace {

bool MatchesMask(const std::string& mask, const std::string& name)
{
    // "*.*" is the classic "every entry", dot or no dot.
    if (mask == "*" || mask == "*.*")
        return true;
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

int AttributesOf(const std::string& folder, const dirent& entry)
{
    const std::string name = entry.d_name;
    int attributes = 0;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= faHidden;  // the file system's own convention for hidden entries
    bool isFolder = entry.d_type == DT_DIR;
    struct stat status {};
    if (entry.d_type == DT_UNKNOWN && ::stat((folder + "/" + name).c_str(), &status) == 0)
        isFolder = S_ISDIR(status.st_mode);
    if (isFolder)
        attributes |= faDirectory;
    else
        attributes |= faArchive;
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
        const std::string name = entry->d_name;
        if (!MatchesMask(rec.Mask, name))
            continue;
        const int attributes = AttributesOf(rec.Handle->folder, *entry);
        if (attributes & rec.ExcludeAttr)
            continue;
        rec.Name = name;
        rec.Attr = attributes;
        struct stat status {};
        // Looked up from the open folder: no walk of the folder's path again.
        rec.Size = ::fstatat(::dirfd(rec.Handle->directory), name.c_str(), &status, 0) == 0 ? status.st_size : 0;
        return 0;
    }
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
