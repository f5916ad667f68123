// Open files on POSIX systems: the limit of the process, and folders opened
// for their entries.
#include "DescriptorBudgetSystem.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace DescriptorBudgetSystem {

std::size_t OpenFilesLimit(bool raise)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;  // the usual soft limit of a login
    if (raise && limit.rlim_cur != limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > SIZE_MAX)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::intptr_t OpenFolderHandle(const std::string& folder)
{
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void CloseFolderHandle(std::intptr_t handle)
{
    ::close(static_cast<int>(handle));
}

}  // namespace DescriptorBudgetSystem
