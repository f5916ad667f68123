#include "ViewerCommandLine.h"

#include <array>
#include <string_view>

#ifndef PALETTE_VIEWER_VERSION
#error "the build gives the version"
#endif

const char* const PaletteViewerHelp =
    R"(Usage: palette-viewer [OPTION]... [PATH]...
Shows the colour table of palette-based bitmaps as a grid of 16 by 16
cells. Load walks the folder "genew" beside the program, or the PATHs given:
one folder is walked as genew is, in the file system's own order; several
PATHs, pictures or folders, are taken in the order given. A PATH that
cannot be read stops Load when it comes to it, as a file in genew would.
Files or a folder dropped on the window become what Load walks, and Load
runs at once.

Options:
  -h, --help     Show this help and exit.
  -V, --version  Show the version and exit.
)";

std::string PaletteViewerVersion()
{
    return std::string("palette-viewer ") + PALETTE_VIEWER_VERSION + "\n";
}

namespace {

struct LongOption {
    std::string_view name;
    StartAction action;
};

constexpr std::array<LongOption, 2> LongOptions = {{
    {"help", StartAction::ShowHelp},
    {"version", StartAction::ShowVersion},
}};

}  // namespace

ViewerStart ReadViewerCommandLine(const std::vector<std::string>& arguments)
{
    ViewerStart start;
    bool help = false;
    bool version = false;
    const auto refuse = [](const std::string& why) {
        ViewerStart refused;
        refused.action = StartAction::RefuseUsage;
        refused.refusal = "palette-viewer: " + why + "; see palette-viewer --help";
        return refused;
    };
    bool optionsEnded = false;
    for (const std::string& word : arguments) {
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            start.paths.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word[1] == '-') {
            const std::string_view given = std::string_view(word).substr(2);
            const std::string_view name = given.substr(0, given.find('='));
            const LongOption* match = nullptr;
            int matches = 0;
            for (const LongOption& option : LongOptions) {
                if (option.name == name) {
                    match = &option;
                    matches = 1;
                    break;
                }
                if (option.name.substr(0, name.size()) == name) {
                    match = &option;
                    ++matches;
                }
            }
            if (matches != 1)
                return refuse("unknown or ambiguous option '" + word + "'");
            if (name.size() != given.size())
                return refuse("option '--" + std::string(match->name) + "' takes no value");
            (match->action == StartAction::ShowHelp ? help : version) = true;
            continue;
        }
        for (std::size_t k = 1; k < word.size(); ++k) {
            if (word[k] == 'h')
                help = true;
            else if (word[k] == 'V')
                version = true;
            else
                return refuse(std::string("unknown option '-") + word[k] + "'");
        }
    }
    if (help)
        start.action = StartAction::ShowHelp;
    else if (version)
        start.action = StartAction::ShowVersion;
    return start;
}
