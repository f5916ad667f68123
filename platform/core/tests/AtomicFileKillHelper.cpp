// A save that the system kills or fails at a chosen point, for the tests of
// killed saves, failed flushes and writers at once. It is linked with --wrap
// for linkat, renameat, openat, fsync, ftruncate and write, so that it dies
// just before the call that would name its temporary file or put it in place
// ("naming", "rename") or before its first write into a file ("write"), sees
// the folder's flush fail with EIO ("folder-flush"), or stops for half a
// second before it sets the size of a file written in place, once it has
// created the file MARKER ("pause").
//
//   atomic-file-kill-helper TARGET POINT named|unnamed [MARKER]
//
// "named" refuses unnamed files, as a file system without O_TMPFILE does;
// "batch" writes TARGET.1 and TARGET.2 as one batch instead. A failed save
// prints its message (one line for each file of a batch) and exits with 1.
#include "AtomicFile.h"
#include "Exceptions.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* killPoint = "";
bool unnamedRefused = false;
const char* marker = "";

void DieAt(const char* point)
{
    if (std::strcmp(killPoint, point) == 0)
        std::raise(SIGKILL);
}

}  // namespace

extern "C" {
// The linker's --wrap names are reserved identifiers by necessity.
// NOLINTBEGIN(bugprone-reserved-identifier)
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_openat(int folder, const char* path, int flags, ...);
int __real_fsync(int descriptor);
int __real_ftruncate(int descriptor, off_t size);
ssize_t __real_write(int descriptor, const void* bytes, size_t count);

ssize_t __wrap_write(int descriptor, const void* bytes, size_t count)
{
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        DieAt("write");
    return __real_write(descriptor, bytes, count);
}

int __wrap_fsync(int descriptor)
{
    struct stat status {};
    if (std::strcmp(killPoint, "folder-flush") == 0 && ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(descriptor);
}

int __wrap_ftruncate(int descriptor, off_t size)
{
    if (std::strcmp(killPoint, "pause") == 0) {
        ::close(::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ::usleep(500000);
    }
    return __real_ftruncate(descriptor, size);
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    DieAt("naming");
    return __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    DieAt("rename");
    return __real_renameat(fromFolder, from, toFolder, to);
}

int __wrap_openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (unnamedRefused && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return __real_openat(folder, path, flags, mode);
}
// NOLINTEND(bugprone-reserved-identifier)
}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return 2;
    killPoint = argv[2];
    unnamedRefused = std::strcmp(argv[3], "named") == 0;
    if (argc == 5)
        marker = argv[4];
    const std::vector<std::uint8_t> bytes(1024, 0x5A);
    if (std::strcmp(argv[3], "batch") == 0) {
        bool failed = false;
        AtomicFileBatch batch([&](const std::exception& error) {
            std::printf("%s\n", error.what());
            failed = true;
        });
        for (const char* suffix : {".1", ".2"})
            batch.Write(std::string(argv[1]) + suffix, bytes);
        batch.Commit();
        return failed ? 1 : 0;
    }
    try {
        WriteFileAtomically(argv[1], bytes);
    } catch (const EFCreateError& error) {
        std::fputs(error.Message.c_str(), stdout);
        return 1;
    }
    return 0;
}
