// A save that the system kills at a chosen point, for the killed-save test.
// It is linked with --wrap for linkat, rename and open, so that it dies just
// before the call that would name its temporary file or put it in place.
//
//   atomic-file-kill-helper TARGET naming|rename named|unnamed
//
// "named" refuses unnamed files, as a file system without O_TMPFILE does.
#include "AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace {

const char* killPoint = "";
bool unnamedRefused = false;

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
int __real_rename(const char* from, const char* to);
int __real_open(const char* path, int flags, ...);

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    DieAt("naming");
    return __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_rename(const char* from, const char* to)
{
    DieAt("rename");
    return __real_rename(from, to);
}

int __wrap_open(const char* path, int flags, ...)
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
    return __real_open(path, flags, mode);
}
// NOLINTEND(bugprone-reserved-identifier)
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    killPoint = argv[2];
    unnamedRefused = std::strcmp(argv[3], "named") == 0;
    const std::vector<std::uint8_t> bytes(1024, 0x5A);
    WriteFileAtomically(argv[1], bytes);
    return 0;
}
