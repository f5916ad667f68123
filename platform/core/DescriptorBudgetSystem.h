// What DescriptorBudget asks of the system, one file per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace DescriptorBudgetSystem {

// The soft limit on open descriptors, raised to the hard limit first when
// raise is set; SIZE_MAX when there is none.
std::size_t OpenFilesLimit(bool raise);

// A descriptor of folder for opening its entries by name, or -1 where the
// system has none or the folder cannot be opened.
std::intptr_t OpenFolderHandle(const std::string& folder);
void CloseFolderHandle(std::intptr_t handle);

}  // namespace DescriptorBudgetSystem
