// What the atomic save of each system throws inside itself: the system's
// error code alone, until the writer gives it the path in EFCreateError.
#pragma once

#include "Exceptions.h"

#include <string>

namespace AtomicFileSystem {

class CreateFailure {
public:
    explicit CreateFailure(long long errorCode) : errorCode(static_cast<int>(errorCode)) {}
    int errorCode;
};

// Runs step with its failure raised as the caller's EFCreateError.
template <typename Step>
void Raising(const std::string& path, Step step)
{
    try {
        step();
    } catch (const CreateFailure& failure) {
        RaiseFileCreateError(path, failure.errorCode);
    }
}

}  // namespace AtomicFileSystem
