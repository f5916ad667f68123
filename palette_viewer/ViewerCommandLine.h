// The viewer's command line: palette-viewer [OPTION]... [PATH]...
#pragma once

#include <string>
#include <vector>

// The text that --help shows.
extern const char* const PaletteViewerHelp;
// The text that --version shows.
std::string PaletteViewerVersion();

enum class StartAction {
    OpenWindow,   // the window, with Load walking paths, or genew when there are none
    ShowHelp,     // exit 0 without a window
    ShowVersion,  // exit 0 without a window
    RefuseUsage,  // exit 2 without a window, with refusal on one line
};

struct ViewerStart {
    StartAction action = StartAction::OpenWindow;
    std::vector<std::string> paths;  // in the order given
    // The one line for standard error, without its line break.
    std::string refusal;
};

// Options and paths in any order, "--" ending the options, "-hV" for "-h
// -V", and a long option abbreviated to any start that names one option
// alone. "-" is a path, as a lone dash is for most tools. Help wins over
// version, and a refusal over both.
ViewerStart ReadViewerCommandLine(const std::vector<std::string>& arguments);
