// What every fuzz target shares: the readers' own failures, the Exception
// hierarchy, are the expected end of a bad file. Anything else (a crash, a
// sanitizer report, std::bad_alloc or another foreign exception, a broken
// invariant) escapes and is a finding.
#pragma once

#include "Exceptions.h"

#include <cstdio>
#include <cstdlib>

namespace HostileBytes {

template <class Read>
void ReadExpectingOnlyReaderFailures(Read read)
{
    try {
        read();
    } catch (const Exception&) {
        // "Stream read error", "Bitmap image is not valid" and the rest: the
        // message a user sees for this file.
    }
}

// A broken invariant of a read that succeeded.
inline void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace HostileBytes
