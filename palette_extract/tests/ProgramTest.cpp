// The real program, run as a user's shell runs it: exit statuses, standard
// output as bytes, the help text that the manual page shows, and the options
// and formats of the README's examples.
#include "ExtractCommand.h"
#include "ExtractOptions.h"

#include "BitmapBytes.h"
#include "Exceptions.h"
#include "Sanitizers.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

using namespace BitmapBytes;
namespace fs = std::filesystem;

namespace {

// A file of the build or of the sources: where it was built, or where the
// environment variable of the same name says, for a copy that another user
// runs (make test-user-limits).
std::string Located(const char* variable, const char* built)
{
    const char* given = std::getenv(variable);
    return given != nullptr && *given != '\0' ? given : built;
}
const std::string Program = Located("PALETTE_EXTRACT_PROGRAM", PALETTE_EXTRACT_PROGRAM);
const std::string Readme = Located("PALETTE_EXTRACT_README", PALETTE_EXTRACT_README);
const std::string ManualPage = Located("PALETTE_EXTRACT_MANUAL_PAGE", PALETTE_EXTRACT_MANUAL_PAGE);

struct ProgramOutcome {
    int status = -1;
    std::string out;
    std::string err;

    bool operator==(const ProgramOutcome&) const = default;
};

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// One option as a reader sees it: its forms ("-o, --output=FILE") and its
// text, in words.
struct OptionText {
    std::string forms;
    std::string text;
};

// Runs of white space as one space, none at the ends.
std::string Words(const std::string& text)
{
    std::istringstream in(text);
    std::string words;
    for (std::string word; in >> word;)
        words += (words.empty() ? "" : " ") + word;
    return words;
}

// The options of the usage text: an option's line starts with "  -", and its
// text follows two spaces on, or on the lines below.
std::vector<OptionText> HelpOptions(const std::string& help)
{
    const std::string heading = "\nOptions:\n";
    std::istringstream in(help.substr(help.find(heading) + heading.size()));
    std::vector<OptionText> options;
    for (std::string line; std::getline(in, line) && !line.empty();) {
        if (line.starts_with("  -")) {
            const std::size_t gap = line.find("  ", 2);
            options.push_back({line.substr(2, gap - 2), gap == std::string::npos ? "" : line.substr(gap)});
        } else if (!options.empty()) {
            options.back().text += " " + line;
        }
    }
    for (OptionText& option : options)
        option.text = Words(option.text);
    return options;
}

// The names that the usage text's -f option offers, in its order: each one
// starts a line of that option's text, followed by a colon ("rgb:") or by
// " (default):".
std::vector<std::string> HelpFormatNames(const std::string& help)
{
    std::istringstream in(help.substr(help.find("\n  -f, --format")));
    std::string line;
    std::getline(in, line);  // the empty rest of the line before the option
    std::getline(in, line);  // the option's own line
    std::vector<std::string> names;
    while (std::getline(in, line) && !line.starts_with("  -") && !line.empty()) {
        const std::string text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        const std::size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789");
        if (end != 0 && end != std::string::npos && (text[end] == ':' || text.substr(end).starts_with(" (default):")))
            names.push_back(text.substr(0, end));
    }
    return names;
}

// The first cell of each row of the README's tables below their heading
// ("| `rgb` |" after "| --- |").
std::vector<std::string> ReadmeFormatNames(const std::string& readme)
{
    std::istringstream in(readme);
    std::vector<std::string> names;
    bool belowHeading = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("| "))
            belowHeading = false;
        else if (line.starts_with("| ---"))
            belowHeading = true;
        else if (belowHeading && line.starts_with("| `"))
            names.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return names;
}

// Each command of the README's examples, as its words after the program's
// name: the lines "$ palette-extract ..." and what follows "| palette-extract".
std::vector<std::vector<std::string>> ReadmeCommands(const std::string& readme)
{
    std::istringstream in(readme);
    std::vector<std::vector<std::string>> commands;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("$ "))
            continue;
        std::istringstream words(line.substr(2));
        std::vector<std::string>* command = nullptr;
        for (std::string word; words >> word;) {
            if (word == "palette-extract")
                command = &commands.emplace_back();
            else if (word == "|")
                command = nullptr;
            else if (command != nullptr)
                command->push_back(word);
        }
    }
    return commands;
}

// scdoc's markup as the manual page shows it: *bold* and _underlined_ text
// lose their marks, a "++" line break goes, and a backslash keeps the
// character after it.
std::string Unmarked(const std::string& line)
{
    const std::string text = line.ends_with("++") ? line.substr(0, line.size() - 2) : line;
    std::string plain;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && k + 1 < text.size())
            plain += text[++k];
        else if (text[k] != '*' && text[k] != '_')
            plain += text[k];
    }
    return plain;
}

// The OPTIONS section of the manual page's scdoc source: an option's line
// starts with "*-", and its text is the lines up to the next option.
std::vector<OptionText> ManualOptions(const std::string& page)
{
    const std::string heading = "\n# OPTIONS\n";
    const std::size_t start = page.find(heading) + heading.size();
    std::istringstream in(page.substr(start, page.find("\n# ", start) - start));
    std::vector<OptionText> options;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("*-"))
            options.push_back({Unmarked(line), ""});
        else if (!options.empty())
            options.back().text += " " + Unmarked(line);
    }
    for (OptionText& option : options)
        option.text = Words(option.text);
    return options;
}

// The lines of text, without their line breaks.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ProgramTest : public testing::Test {
protected:
    // Standard input from the file input, and standard output into the file
    // output when one is given.
    // Standard error into the file errors when one is given, and then the
    // outcome's err is empty. limits: shell words run first, such as
    // "ulimit -n 256 &&".
    ProgramOutcome RunProgram(const std::vector<std::string>& arguments, const std::string& input = "/dev/null",
                              const std::string& output = "", const std::string& errors = "",
                              const std::string& limits = "")
    {
        std::string command = limits + " exec " + Quoted(Program);
        for (const std::string& argument : arguments)
            command += ' ' + Quoted(argument);
        command += " <" + Quoted(input);
        command += " >";
        command += Quoted(output.empty() ? (folder_ / "stdout").string() : output);
        command += " 2>";
        command += Quoted(errors.empty() ? (folder_ / "stderr").string() : errors);
        std::filesystem::remove(folder_ / "stderr");
        if (output.empty())
            std::filesystem::remove(folder_ / "stdout");
        const int result = std::system(command.c_str());
        ProgramOutcome outcome;
        outcome.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        const auto out = TemporaryFolder::Read(folder_ / "stdout");
        const auto err = TemporaryFolder::Read(folder_ / "stderr");
        outcome.out.assign(out.begin(), out.end());
        outcome.err.assign(err.begin(), err.end());
        return outcome;
    }

    TemporaryFolder folder_;
};

TEST_F(ProgramTest, ExitStatusesAndTheTableOnStandardOutput)
{
    const auto table = DistinctTable(256, 77);
    const std::string good =
        folder_.Write("good.bmp", BuildBitmapFile({.colorTable = table, .pixels = IndexRows(4, 2)})).string();
    const std::string bad = folder_.Write("bad.bmp", Bytes{'B', 'M'}).string();

    const ProgramOutcome extracted = RunProgram({"-o", "-", good});
    EXPECT_EQ(extracted.status, 0);
    ASSERT_EQ(extracted.out.size(), 1024u);
    EXPECT_EQ(std::memcmp(extracted.out.data(), table.data(), 1024), 0);

    const ProgramOutcome checked = RunProgram({"--check", good, bad});
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.out, good + ": ok\n");
    EXPECT_EQ(checked.err, bad + ": Stream read error.\n");

    const ProgramOutcome usage = RunProgram({"--frobnicate"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("Try 'palette-extract --help'."), std::string::npos);

    const ProgramOutcome version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("palette-extract ") + PALETTE_EXTRACT_VERSION + "\n");
}

TEST_F(ProgramTest, StandardInputIsReadByItsContentUnderTheNameDash)
{
    const auto table = DistinctTable(16, 5);
    const std::string picture =
        folder_.Write("in.bmp", BuildBitmapFile({.bitCount = 4, .colorTable = table, .pixels = {0, 0, 0, 0}})).string();
    const ProgramOutcome listed = RunProgram({"--list", "-"}, picture);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("-: bitmap, 4 bpp, 16 entries", 0), 0u) << listed.out;
    const ProgramOutcome extracted = RunProgram({"-o", "-", "-"}, picture);
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    ASSERT_EQ(extracted.out.size(), 1024u);
    EXPECT_EQ(std::memcmp(extracted.out.data(), table.data(), 16 * 4), 0);
    // Alone and without -o, it goes to standard output too, not to a file "-.pal".
    EXPECT_EQ(RunProgram({"-"}, picture), extracted);
    EXPECT_FALSE(fs::exists("-.pal"));
    // Named twice, it is read once, whatever worker takes which.
    const ProgramOutcome twice = RunProgram({"--list", "-j", "2", "-", "-"}, picture);
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out.rfind("-: bitmap, 4 bpp, 16 entries", 0), 0u) << twice.out;
    EXPECT_EQ(twice.err, "-: an empty stream.\n");
    const ProgramOutcome empty = RunProgram({"--list", "-"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "-: an empty stream.\n");
}

// What the program's own standard output is decides, as gzip does it.
TEST_F(ProgramTest, ABinaryPaletteForATerminalIsAUsageError)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string picture =
        folder_.Write("in.bmp", BuildBitmapFile({.colorTable = DistinctTable(256), .pixels = IndexRows(4, 2)}))
            .string();
    const ProgramOutcome refused = RunProgram({"-o", "-", picture}, "/dev/null", ::ptsname(terminal));
    // Standard input alone, which goes to standard output by default.
    const ProgramOutcome refusedFromInput = RunProgram({"-"}, picture, ::ptsname(terminal));
    const ProgramOutcome text = RunProgram({"-f", "gpl", "-"}, picture, ::ptsname(terminal));
    ::close(terminal);
    for (const ProgramOutcome& outcome : {refused, refusedFromInput}) {
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find("will not write a binary palette to a terminal; give -o FILE or send it to a pipe"),
                  std::string::npos)
            << outcome.err;
    }
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_FALSE(fs::exists("-.pal"));
    EXPECT_FALSE(fs::exists("-.gpl"));
}

// The README shows no copy of --help, which the manual page carries: what
// it shows must still be what the program takes. Its table names each format
// of -f, in the help's order, and each option and format of its examples is
// one that --help lists.
TEST_F(ProgramTest, TheReadmeUsesOnlyWhatTheHelpLists)
{
    const ProgramOutcome help = RunProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, PaletteExtractHelp);
    std::ifstream readme(Readme);
    std::stringstream text;
    text << readme.rdbuf();

    const std::vector<std::string> formats = HelpFormatNames(help.out);
    ASSERT_GE(formats.size(), 2u) << "the -f names of --help were not found";
    EXPECT_EQ(ReadmeFormatNames(text.str()), formats) << "README.md's table should list the formats of -f";

    std::vector<std::string> forms;
    for (const OptionText& option : HelpOptions(help.out)) {
        std::istringstream words(option.forms);
        for (std::string word; std::getline(words >> std::ws, word, ',');)
            forms.push_back(word.substr(0, word.find_first_of("= ")));
    }
    const std::vector<std::vector<std::string>> commands = ReadmeCommands(text.str());
    ASSERT_GE(commands.size(), 2u) << "README.md's examples were not found";
    for (const std::vector<std::string>& command : commands) {
        for (std::size_t k = 0; k < command.size(); ++k) {
            const std::string& word = command[k];
            if (word.size() < 2 || word[0] != '-')
                continue;
            const std::string option = word.substr(0, word.find('='));
            EXPECT_TRUE(std::ranges::count(forms, option) > 0)
                << "README.md shows " << word << ", which --help does not list";
            if (option == "-f" && k + 1 < command.size()) {
                EXPECT_TRUE(std::ranges::count(formats, command[k + 1]) > 0)
                    << "README.md shows -f " << command[k + 1] << ", which --help does not list";
            }
        }
    }
    EXPECT_NE(text.str().find("(packaging/palette-extract.1.scd)"), std::string::npos)
        << "README.md should link the manual page, which has every option";
}

// The manual page says what --help says of each option, in the same order,
// whatever the line breaks and markup of each.
TEST_F(ProgramTest, ManualPageDescribesEachOptionAsTheHelpDoes)
{
    std::ifstream source(ManualPage);
    std::stringstream page;
    page << source.rdbuf();
    const std::vector<OptionText> help = HelpOptions(PaletteExtractHelp);
    const std::vector<OptionText> manual = ManualOptions(page.str());
    std::vector<std::string> helpForms, manualForms;
    for (const OptionText& option : help)
        helpForms.push_back(option.forms);
    for (const OptionText& option : manual)
        manualForms.push_back(option.forms);
    ASSERT_GE(helpForms.size(), 2u) << "the usage text's options were not found";
    ASSERT_EQ(manualForms, helpForms) << "palette-extract.1.scd should list the options of --help";
    for (std::size_t k = 0; k < help.size(); ++k)
        EXPECT_EQ(manual[k].text, help[k].text) << help[k].forms;
}

// Standard output that cannot take the bytes fails the run with one line,
// in every mode, the help and the version included: a full disk, and a
// descriptor that the caller closed.
TEST_F(ProgramTest, StandardOutputThatFailsFailsTheRun)
{
    const std::string good =
        folder_.Write("good.bmp", BuildBitmapFile({.colorTable = DistinctTable(256, 3), .pixels = IndexRows(4, 2)}))
            .string();
    const std::string full = "palette-extract: write error: " + SysErrorMessage(ENOSPC) + "\n";
    const std::string closed = "palette-extract: write error: " + SysErrorMessage(EBADF) + "\n";
    struct Case {
        std::vector<std::string> arguments;
        const char* redirection;
        std::string err;
    };
    const Case cases[] = {
        {{"--list", good}, ">/dev/full", full},
        {{"--check", good}, ">/dev/full", full},
        {{"-o", "-", good}, ">/dev/full", full},
        {{"-h"}, ">/dev/full", full},
        {{"-V"}, ">/dev/full", full},
        {{"-o", "-", good}, ">&-", closed},
        {{"--list", good}, ">&-", closed},
    };
    for (const Case& run : cases) {
        std::string command = Quoted(Program);
        for (const std::string& argument : run.arguments)
            command += ' ' + Quoted(argument);
        command += std::string(" ") + run.redirection + " 2>" + Quoted((folder_ / "stderr").string());
        const int result = std::system(command.c_str());
        const auto err = TemporaryFolder::Read(folder_ / "stderr");
        EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 1) << command << ": " << result;
        EXPECT_EQ(std::string(err.begin(), err.end()), run.err) << command;
    }
}

// A reader that left before the table was written: with SIGPIPE ignored the
// run ends quietly with status 1, otherwise by the signal, as filters do.
TEST_F(ProgramTest, AReaderThatLeftEndsTheRun)
{
    const std::string good =
        folder_.Write("good.bmp", BuildBitmapFile({.colorTable = DistinctTable(256, 3), .pixels = IndexRows(4, 2)}))
            .string();
    for (const bool ignored : {true, false}) {
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        ::close(channel[0]);  // the reader is gone before the program starts
        const std::string errPath = (folder_ / "stderr").string();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(channel[1], STDOUT_FILENO);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            ::execl(Program.c_str(), Program.c_str(), "-o", "-", good.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const auto err = TemporaryFolder::Read(folder_ / "stderr");
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ(std::string(err.begin(), err.end()), "");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        }
    }
}

// Outputs into a folder go as one batch, flushed together: killed at any
// instant, the run leaves each output absent or whole, never partial.
TEST_F(ProgramTest, AKilledBatchLeavesNoPartialOutput)
{
    const auto table = DistinctTable(256, 5);
    const Bytes picture = BuildBitmapFile({.colorTable = table, .pixels = IndexRows(4, 2)});
    fs::create_directory(folder_ / "in");
    for (int k = 0; k < 300; ++k)
        folder_.Write("in/p" + std::to_string(k) + ".bmp", picture);
    const std::vector<std::uint8_t> whole(reinterpret_cast<const std::uint8_t*>(table.data()),
                                          reinterpret_cast<const std::uint8_t*>(table.data()) + 1024);
    const std::string in = (folder_ / "in").string();
    const std::string out = (folder_ / "out").string();
    auto run = [&](std::chrono::microseconds killAfter) {
        fs::remove_all(out);
        fs::create_directory(out);
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execl(Program.c_str(), Program.c_str(), "-o", out.c_str(), in.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto start = std::chrono::steady_clock::now();
        if (killAfter.count() > 0) {
            std::this_thread::sleep_for(killAfter);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    };
    const std::chrono::microseconds whole_run = run(std::chrono::microseconds(0));
    ASSERT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 300);
    std::mt19937 random(20261225);
    std::size_t outputs = 0;
    for (int kill = 0; kill < 20; ++kill) {
        run(std::chrono::microseconds(1 + random() % std::uint64_t(whole_run.count() + 1)));
        for (const auto& entry : fs::directory_iterator(out)) {
            if (entry.path().extension() != ".pal")
                continue;
            ++outputs;
            EXPECT_EQ(TemporaryFolder::Read(entry.path()), whole) << entry.path() << " after kill " << kill;
        }
    }
    RecordProperty("outputs checked", int(outputs));
}

// find -print0 | palette-extract --files0-from=-: the names on standard
// input, where "-" cannot name it once more.
TEST_F(ProgramTest, FilesFromStandardInputAsFindPrintsThem)
{
    const std::string first =
        folder_
            .Write("in/a.bmp",
                   BuildBitmapFile({.bitCount = 4, .colorTable = DistinctTable(16, 1), .pixels = {0, 0, 0, 0}}))
            .string();
    const std::string second =
        folder_
            .Write("in/b.bmp",
                   BuildBitmapFile({.bitCount = 4, .colorTable = DistinctTable(16, 2), .pixels = {0, 0, 0, 0}}))
            .string();
    const ProgramOutcome direct = RunProgram({"--list", first, second});
    ASSERT_EQ(direct.status, 0) << direct.err;
    const std::string names = first + '\0' + "-" + '\0' + second + '\0';
    const std::string list = folder_.Write("names", std::vector<std::uint8_t>(names.begin(), names.end())).string();
    const ProgramOutcome listed = RunProgram({"--list", "--files0-from=-"}, list);
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, direct.out);
    EXPECT_EQ(listed.err, "-:2: when reading file names from standard input, no file name of '-' allowed\n");
}

// Under the lowest limit on open files a login may have, soft and hard
// alike, a tree of far more folders than descriptors is read whole and its
// palettes written whole, the same for any number of workers.
TEST_F(ProgramTest, ATreeOfManyMoreFoldersThanTheLimitOnOpenFilesIsReadAndWrittenWhole)
{
    constexpr int Folders = 6000;
    for (int k = 0; k < Folders; ++k)
        folder_.Write(
            "tree/g" + std::to_string(k % 40) + "/f" + std::to_string(k) + "/p.bmp",
            BuildBitmapFile(
                {.bitCount = 4, .colorTable = DistinctTable(16, std::uint8_t(k % 251)), .pixels = {0, 0, 0, 0}}));
    const std::string tree = (folder_ / "tree").string();
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.push_back(tree);
        return RunProgram(arguments, "/dev/null", "", "", "ulimit -n 256 &&");
    };
    std::string firstListing;
    std::map<std::string, std::vector<std::uint8_t>> firstPalettes;
    for (const char* jobs : {"1", "8", "64"}) {
        const ProgramOutcome listed = run({"--list", "-r", "-j", jobs});
        EXPECT_EQ(listed.status, 0) << jobs;
        EXPECT_EQ(listed.err, "") << jobs;
        EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), Folders) << jobs;
        if (firstListing.empty())
            firstListing = listed.out;
        EXPECT_EQ(listed.out, firstListing) << jobs;

        const fs::path out = folder_ / (std::string("out") + jobs);
        fs::create_directory(out);
        const ProgramOutcome extracted = run({"-r", "-f", "jasc", "-j", jobs, "-o", out.string()});
        EXPECT_EQ(extracted.status, 0) << jobs;
        EXPECT_EQ(extracted.err.substr(0, 300), "") << jobs;
        std::map<std::string, std::vector<std::uint8_t>> palettes;
        for (const auto& entry : fs::recursive_directory_iterator(out))
            if (entry.is_regular_file())
                palettes[entry.path().string().substr(out.string().size())] = TemporaryFolder::Read(entry.path());
        EXPECT_EQ(palettes.size(), std::size_t(Folders)) << jobs;
        if (firstPalettes.empty())
            firstPalettes = palettes;
        EXPECT_TRUE(palettes == firstPalettes) << jobs;
    }
}

// Memory that runs out, wherever it does, is the system's message on one
// line that names the file or folder at hand (or the program, outside any),
// and the rest is read where memory allows: no abort, the same lines for
// any -j. Swept over address spaces from the least the program starts in
// up to one that holds the whole run.
TEST_F(ProgramTest, MemoryThatRunsOutIsAMessageThatNamesWhatWasAtHand)
{
    if (UnderASanitizer)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit a small address space";
    for (int k = 0; k < 800; ++k)
        folder_.Write("tree/g" + std::to_string(k % 8) + "/f" + std::to_string(k / 2) + "/p" + std::to_string(k) +
                          ".bmp",
                      BuildBitmapFile({.bitCount = 4, .colorTable = DistinctTable(16), .pixels = {0, 0, 0, 0}}));
    const std::string tree = (folder_ / "tree").string();
    const auto limited = [](std::size_t kilobytes) { return "ulimit -v " + std::to_string(kilobytes) + " &&"; };
    // The least address space in which the program starts at all, to 64 KiB.
    std::size_t low = 1024, high = 1 << 20;
    ASSERT_EQ(RunProgram({"--version"}, "/dev/null", "", "", limited(high)).status, 0);
    while (high - low > 64) {
        const std::size_t middle = (low + high) / 2;
        (RunProgram({"--version"}, "/dev/null", "", "", limited(middle)).status == 0 ? high : low) = middle;
    }
    const std::vector<std::string> whole = LinesOf(RunProgram({"--list", "-r", "-j", "1", tree}).out);
    ASSERT_EQ(whole.size(), 800u);
    const std::string outOfMemory = ": " + SysErrorMessage(ENOMEM) + ".";
    for (const char* jobs : {"1", "4"}) {
        bool ranOut = false;
        bool completed = false;
        for (std::size_t kilobytes = high; kilobytes < high + 16384 && !completed; kilobytes += 128) {
            const ProgramOutcome listed =
                RunProgram({"--list", "-r", "-j", jobs, tree}, "/dev/null", "", "", limited(kilobytes));
            const std::string at = std::string("-j ") + jobs + " in " + std::to_string(kilobytes) + " KiB";
            ASSERT_TRUE(listed.status == 0 || listed.status == 1) << at << ": " << listed.status << listed.err;
            for (const std::string& line : LinesOf(listed.err)) {
                ranOut = true;
                EXPECT_TRUE(line.ends_with(outOfMemory)) << at << ": " << line;
                const std::string name = line.substr(0, line.size() - outOfMemory.size());
                EXPECT_TRUE(name == "palette-extract" || name.starts_with(tree)) << at << ": " << line;
            }
            EXPECT_EQ(listed.status == 1, !listed.err.empty()) << at;
            // What is listed comes in the walk's order, each line whole.
            std::size_t next = 0;
            for (const std::string& line : LinesOf(listed.out)) {
                while (next < whole.size() && whole[next] != line)
                    ++next;
                EXPECT_LT(next, whole.size()) << at << ": " << line;
                ++next;
            }
            completed = listed.status == 0 && LinesOf(listed.out) == whole;
        }
        EXPECT_TRUE(ranOut) << "-j " << jobs << ": memory never ran out above " << high << " KiB";
        EXPECT_TRUE(completed) << "-j " << jobs << ": the run never completed below " << high + 16384 << " KiB";
    }

    // A picture within the readers' caps whose pixels need more than there is.
    const std::string huge =
        folder_.Write("huge.bmp", BuildBitmapFile({.width = 16384, .height = 16384, .colorTable = DistinctTable(256)}))
            .string();
    const std::string good =
        folder_.Write("good.bmp", BuildBitmapFile({.colorTable = DistinctTable(256), .pixels = IndexRows(4, 2)}))
            .string();
    const ProgramOutcome checked = RunProgram({"--check", huge, good}, "/dev/null", "", "", limited(high + 300000));
    EXPECT_EQ(checked.status, 1);
    EXPECT_EQ(checked.err, huge + outOfMemory + "\n");
    EXPECT_EQ(checked.out, good + ": ok\n");
}

}  // namespace

// Pipes named on the command line, filled late by a thread of the test: the
// run waits on each, so that it goes on for seconds whatever the machine.
class LatePipes {
public:
    LatePipes(const std::vector<std::string>& paths, std::vector<std::uint8_t> bytes)
        : paths_(paths), bytes_(std::move(bytes))
    {
        for (const std::string& path : paths_)
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
    // The first pipe after first, each next one gap later.
    void FillFrom(std::chrono::milliseconds first, std::chrono::milliseconds gap)
    {
        filler_ = std::thread([this, first, gap] {
            std::this_thread::sleep_for(first);
            for (const std::string& path : paths_) {
                // A reader that never comes fails the test, rather than hangs it.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                int descriptor = -1;
                while ((descriptor = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (descriptor < 0)
                    return;
                ::fcntl(descriptor, F_SETFL, 0);
                const ssize_t written = ::write(descriptor, bytes_.data(), bytes_.size());
                ::close(descriptor);
                if (written != static_cast<ssize_t>(bytes_.size()))
                    return;
                std::this_thread::sleep_for(gap);
            }
        });
    }
    void Wait()
    {
        if (filler_.joinable())
            filler_.join();
    }
    ~LatePipes() { Wait(); }

private:
    std::vector<std::string> paths_;
    std::vector<std::uint8_t> bytes_;
    std::thread filler_;
};

// A pseudo-terminal in raw mode, so that the bytes arrive as written, no
// line ending turned into two: the program is given its Name as a file, and
// the test reads what was drawn there.
class RawTerminal {
public:
    RawTerminal() : primary_(::posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (primary_ < 0 || ::grantpt(primary_) != 0 || ::unlockpt(primary_) != 0)
            return;
        name_ = ::ptsname(primary_);
        side_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY);
        termios mode{};
        if (side_ < 0 || ::tcgetattr(side_, &mode) != 0)
            return;
        ::cfmakeraw(&mode);
        raw_ = ::tcsetattr(side_, TCSANOW, &mode) == 0;
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    ~RawTerminal()
    {
        if (side_ >= 0)
            ::close(side_);
        if (primary_ >= 0)
            ::close(primary_);
    }

    bool Ready() const { return raw_; }
    const std::string& Name() const { return name_; }
    // Everything written to the terminal so far.
    std::string Drawn() const
    {
        std::string seen;
        ::fcntl(primary_, F_SETFL, O_NONBLOCK);
        char piece[4096];
        for (ssize_t got; (got = ::read(primary_, piece, sizeof piece)) > 0;)
            seen.append(piece, static_cast<std::size_t>(got));
        return seen;
    }

private:
    int primary_ = -1;
    int side_ = -1;
    std::string name_;
    bool raw_ = false;
};

// Standard error a terminal, as a user's shell gives it: the line appears
// once the run has gone on for a second, is redrawn in place, is cleared
// before the message of a broken file and at the end, and what is left is
// exactly what the run writes with standard error a file, which gets none
// of it. The files are read by worker processes: the parent counts them.
TEST_F(ProgramTest, ALongRunShowsItsProgressOnATerminalAndNothingOfItInAFile)
{
    const Bytes picture = BuildBitmapFile({.colorTable = DistinctTable(256, 9), .pixels = IndexRows(4, 2)});
    for (int k = 0; k < 200; ++k)
        folder_.Write("tree/sub" + std::to_string(k % 4) + "/" + std::to_string(k) + ".bmp", picture);
    folder_.Write("tree/broken.bmp", Bytes{'B', 'M'});
    std::vector<std::string> late;
    late.reserve(4);
    for (int k = 0; k < 4; ++k)
        late.push_back((folder_ / ("late" + std::to_string(k))).string());
    const std::vector<std::string> arguments = {"--list", "-r",    "-j",   "4", late[0], (folder_ / "tree").string(),
                                                late[1],  late[2], late[3]};
    const std::string output = (folder_ / "listing").string();

    const RawTerminal terminal;
    ASSERT_TRUE(terminal.Ready());
    ProgramOutcome shown;
    {
        LatePipes pipes(late, picture);
        pipes.FillFrom(std::chrono::milliseconds(1200), std::chrono::milliseconds(400));
        shown = RunProgram(arguments, "/dev/null", output, terminal.Name());
    }
    const auto listed = TemporaryFolder::Read(output);
    const std::string seen = terminal.Drawn();

    for (const std::string& path : late)
        std::filesystem::remove(path);
    ProgramOutcome inFile;
    {
        LatePipes pipes(late, picture);
        pipes.FillFrom(std::chrono::milliseconds(1200), std::chrono::milliseconds(400));
        inFile = RunProgram(arguments, "/dev/null", output);
    }
    EXPECT_EQ(inFile.status, 1);
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(inFile.err, (folder_ / "tree" / "broken.bmp").string() + ": Stream read error.\n");
    EXPECT_EQ(TemporaryFolder::Read(output), listed);

    static const std::regex drawn("\rpalette-extract: (\\d+) of (\\d+) files, [0-9.]+ files/s, [0-9.]+ s *");
    static const std::regex cleared("\r +\r");
    std::vector<int> counts;
    for (auto match = std::sregex_iterator(seen.begin(), seen.end(), drawn); match != std::sregex_iterator(); ++match) {
        counts.push_back(std::stoi((*match)[1]));
        EXPECT_EQ((*match)[2], "205");
    }
    EXPECT_GE(counts.size(), 2u) << "redrawn: " << seen;
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << seen;
    EXPECT_TRUE(std::regex_search(seen, std::regex("\r +\r$"))) << "cleared at the end: " << seen;
    EXPECT_TRUE(std::regex_search(seen, std::regex("\r +\r" + (folder_ / "tree").string() + "/broken.bmp: ")))
        << "cleared before the message: " << seen;
    EXPECT_EQ(std::regex_replace(std::regex_replace(seen, drawn, ""), cleared, ""), inFile.err);
}

// A reader of the output that leaves while the line is drawn, as `| head`
// does: the run ends by SIGPIPE, or by EPIPE where the caller ignores the
// signal, and the line is cleared first, not left for the prompt to follow.
TEST_F(ProgramTest, AReaderThatLeavesMidRunTakesTheProgressLineWithIt)
{
    const Bytes picture = BuildBitmapFile({.colorTable = DistinctTable(256, 9), .pixels = IndexRows(4, 2)});
    const std::string path = folder_.Write("a.bmp", picture).string();
    const std::string late = (folder_ / "late").string();
    const std::string output = (folder_ / "output").string();
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    // The late pipe holds the run past the second; the 2,000 lines after it
    // are more than a pipe holds, so a write meets the closed reader.
    std::vector<std::string> arguments = {"--list", "-j", "1", late};
    arguments.insert(arguments.end(), 2000, path);
    for (const char* limits : {"", "trap '' PIPE &&"}) {
        const RawTerminal terminal;
        ASSERT_TRUE(terminal.Ready());
        // The reader opens the output, then leaves at once.
        std::thread reader([&] {
            const int descriptor = ::open(output.c_str(), O_RDONLY);
            if (descriptor >= 0)
                ::close(descriptor);
        });
        ProgramOutcome outcome;
        {
            LatePipes pipes({late}, picture);
            pipes.FillFrom(std::chrono::milliseconds(1200), std::chrono::milliseconds(0));
            outcome = RunProgram(arguments, "/dev/null", output, terminal.Name(), limits);
        }
        reader.join();
        std::filesystem::remove(late);
        const std::string seen = terminal.Drawn();
        const std::string how = *limits == 0 ? "SIGPIPE" : "EPIPE";
        EXPECT_NE(outcome.status, 0) << how;
        EXPECT_TRUE(std::regex_search(seen, std::regex("\rpalette-extract: 1 of 2001 files"))) << how << ": " << seen;
        EXPECT_TRUE(std::regex_search(seen, std::regex("\r +\r$"))) << how << ", cleared at the end: " << seen;
    }
}
