// The inputs that the tests of the jobs run: input k is its number as text,
// or a failure of one of the kinds that the messages must tell apart.
#pragma once

#include "Exceptions.h"

#include <cstddef>
#include <new>
#include <string>

inline std::string ProduceInput(std::size_t k)
{
    if (k % 97 == 5)
        throw EOSError("System Error.  Code: 5.\nAccess is denied", 5);
    if (k % 89 == 3)
        throw std::bad_alloc();
    if (k % 7 == 0)
        throw EReadError("Stream read error " + std::to_string(k));
    return std::string(k % 50, 'x') + std::to_string(k);
}
