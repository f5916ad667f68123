// Open files on Windows: files are opened by path, and the system's handle
// table is not the small one of a POSIX login.
#include "DescriptorBudgetSystem.h"

namespace DescriptorBudgetSystem {

std::size_t OpenFilesLimit(bool)
{
    // What a batch held before there was a budget: 1,024 files, each with its folder.
    return 2048 + 32;
}

std::intptr_t OpenFolderHandle(const std::string&)
{
    return -1;
}

void CloseFolderHandle(std::intptr_t) {}

}  // namespace DescriptorBudgetSystem
