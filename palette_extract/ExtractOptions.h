// palette-extract's command line: what each option asks for, and the rules
// on which options go together.
#pragma once

#include "PaletteFormats.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The most jobs that -j runs at once.
inline constexpr unsigned MaxJobs = 1024;

// The text that --help prints.
extern const std::string PaletteExtractHelp;

// What --help suggests after a usage error.
extern const char* const ShortUsage;

// A command line that asks for nothing that can be done; exit status 2.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Mode {
    Extract,
    Merge,
    List,
    Compare,
    Check,
};

// The option that selects mode; empty for Extract, which none selects.
const char* ModeOption(Mode mode);

// Which groups --compare sets side by side.
enum class Comparison {
    AgainstLargest,  // each group against the one of the most files, the earliest of equals
    AgainstFirst,    // each group against the first input's
    EveryPair,       // every pair of groups: grows with the square of their number
};

// How --compare writes its report.
enum class ReportMarkup {
    Text,
    Html,  // one page for a browser
};

// When the line that tells how far a run has got is shown on standard error;
// the last of --progress and --no-progress holds.
enum class ProgressDisplay {
    OnTerminal,  // when standard error is a terminal
    Always,      // on a pipe or a file too
    Never,
};

struct Options {
    Mode mode = Mode::Extract;
    std::optional<std::string> output;
    std::optional<PaletteFormat> format;
    // Extraction: the table as the file stores it, not as Load copies it.
    bool stored = false;
    Comparison comparison = Comparison::AgainstLargest;
    // --compare: different tables fail the run.
    bool failOnDifference = false;
    ReportMarkup markup = ReportMarkup::Text;
    ProgressDisplay progress = ProgressDisplay::OnTerminal;
    // Extraction: the colours that the pixels use, not the stored table.
    bool used = false;
    // -f png: the side of each entry's square; 0 for one pixel per entry.
    unsigned swatchSize = 0;
    bool json = false;
    // Folders' subfolders too, depth first; with follow, through links to folders.
    bool recursive = false;
    bool follow = false;
    // Workers that read the inputs at once; 0 for one for each core that the
    // process may use.
    unsigned jobs = 0;
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
    // --files0-from: the file ("-" for standard input) that names the
    // inputs in place of paths.
    std::optional<std::string> namesFrom;
};

// Reads arguments as getopt_long does: options and paths in any order, "--"
// ending the options, values as "-fNAME", "-f NAME", "--format=NAME" or
// "--format NAME", and long options abbreviated where that is unambiguous.
// Raises UsageError for an unknown option, a missing value or options that
// exclude each other. --help and --version need no PATH.
Options ParseOptions(const std::vector<std::string>& arguments);

// Raises UsageError for inputs that the options' mode does not take, such as
// standard input for --merge: for the PATHs, checked by ParseOptions, and
// for the names that --files0-from reads.
void RequireInputsFitMode(const Options& options, const std::vector<std::string>& paths);
