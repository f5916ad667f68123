// palette-extract: the viewer's reader on the command line, for batches of
// pictures, other palette formats and checks before a walk.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ExitStatus {
inline constexpr int Success = 0;
inline constexpr int FileFailed = 1;  // at least one input or output failed
inline constexpr int UsageError = 2;
}  // namespace ExitStatus

// Runs the command on arguments (the program name left out). Reports and
// palettes for "-" go to out, messages for failed files to err. A binary
// palette for out is refused when outIsTerminal. When errIsTerminal, a long
// run shows how far it has got on err. Returns the exit status.
int RunPaletteExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      bool outIsTerminal = false, bool errIsTerminal = false);
