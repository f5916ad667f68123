#include "ViewerCommandLine.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

TEST(ViewerCommandLine, TakesPathsInTheOrderGiven)
{
    struct Case {
        const char* label;
        Words arguments;
        Words paths;
    };
    const Case cases[] = {
        {"nothing: Load walks genew", {}, {}},
        {"one folder", {"/home/ann/art"}, {"/home/ann/art"}},
        {"pictures in their order", {"b.bmp", "a.bmp", "art"}, {"b.bmp", "a.bmp", "art"}},
        {"a name with spaces stays one path", {"my art/hero 1.bmp"}, {"my art/hero 1.bmp"}},
        {"a lone dash is a path", {"-"}, {"-"}},
        {"after -- a dash starts a path", {"--", "-hero.bmp", "--help"}, {"-hero.bmp", "--help"}},
        {"the same path twice is walked twice", {"a.bmp", "a.bmp"}, {"a.bmp", "a.bmp"}},
    };
    for (const Case& test : cases) {
        const ViewerStart start = ReadViewerCommandLine(test.arguments);
        EXPECT_EQ(start.action, StartAction::OpenWindow) << test.label;
        EXPECT_EQ(start.paths, test.paths) << test.label;
    }
}

TEST(ViewerCommandLine, HelpAndVersionOpenNoWindow)
{
    const std::pair<Words, StartAction> cases[] = {
        {{"-h"}, StartAction::ShowHelp},
        {{"--help"}, StartAction::ShowHelp},
        {{"--he"}, StartAction::ShowHelp},  // any start that names one option
        {{"art", "--help"}, StartAction::ShowHelp},
        {{"-V"}, StartAction::ShowVersion},
        {{"--version"}, StartAction::ShowVersion},
        {{"--v"}, StartAction::ShowVersion},
        {{"-V", "-h"}, StartAction::ShowHelp},  // help wins
        {{"-Vh"}, StartAction::ShowHelp},
    };
    for (const auto& [arguments, action] : cases)
        EXPECT_EQ(ReadViewerCommandLine(arguments).action, action) << arguments.front();
}

TEST(ViewerCommandLine, RefusesWhatItDoesNotKnowOnOneLine)
{
    const std::pair<Words, const char*> cases[] = {
        {{"-x"}, "palette-viewer: unknown option '-x'; see palette-viewer --help"},
        {{"-hx"}, "palette-viewer: unknown option '-x'; see palette-viewer --help"},
        {{"--frob", "art"}, "palette-viewer: unknown or ambiguous option '--frob'; see palette-viewer --help"},
        {{"--"}, nullptr},  // ends the options, refuses nothing
        {{"--=x"}, "palette-viewer: unknown or ambiguous option '--=x'; see palette-viewer --help"},
        {{"--help=yes"}, "palette-viewer: option '--help' takes no value; see palette-viewer --help"},
        {{"--help", "-q"}, "palette-viewer: unknown option '-q'; see palette-viewer --help"},
    };
    for (const auto& [arguments, refusal] : cases) {
        const ViewerStart start = ReadViewerCommandLine(arguments);
        if (refusal == nullptr) {
            EXPECT_EQ(start.action, StartAction::OpenWindow) << arguments.front();
            continue;
        }
        EXPECT_EQ(start.action, StartAction::RefuseUsage) << arguments.front();
        EXPECT_EQ(start.refusal, refusal);
        EXPECT_EQ(start.refusal.find('\n'), std::string::npos);
    }
}

TEST(ViewerCommandLine, HelpNamesTheUsageAndBothOptions)
{
    const std::string help = PaletteViewerHelp;
    EXPECT_EQ(help.rfind("Usage: palette-viewer [OPTION]... [PATH]...\n", 0), 0u);
    EXPECT_NE(help.find("-h, --help"), std::string::npos);
    EXPECT_NE(help.find("-V, --version"), std::string::npos);
    EXPECT_EQ(PaletteViewerVersion().rfind("palette-viewer ", 0), 0u);
    EXPECT_EQ(PaletteViewerVersion().back(), '\n');
}

}  // namespace
