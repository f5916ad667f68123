// The command run in the test's own process, as a user's shell would run
// the program: its exit status and what it wrote to each stream.
#pragma once

#include "ExtractCommand.h"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace CommandRun {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;

    bool operator==(const Outcome&) const = default;
};

inline void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << "status " << outcome.status << "\nout:\n" << outcome.out << "err:\n" << outcome.err;
}

// outIsTerminal: as when standard output is a terminal.
inline Outcome RunCommand(const std::vector<std::string>& arguments, bool outIsTerminal = false)
{
    std::ostringstream out, err;
    const int status = RunPaletteExtract(arguments, out, err, outIsTerminal);
    return {status, out.str(), err.str()};
}

}  // namespace CommandRun
