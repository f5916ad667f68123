// The progress line on a clock of the test's own: when it appears, how it is
// redrawn, and that output and messages never meet it on the terminal. The
// real program under a pseudo-terminal is in ProgramTest.cpp.
#include "ProgressLine.h"
#include "CommandRun.h"
#include "ExtractCommand.h"
#include "ExtractInputs.h"

#include "BitmapBytes.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace std::chrono_literals;
using namespace BitmapBytes;

namespace {

class ProgressLineTest : public testing::Test {
protected:
    // One stream for both output and messages, as one terminal shows them.
    ProgressLine::Clock Clock()
    {
        return [this] { return now_; };
    }
    // The time since the start, which the line counts from.
    void At(std::chrono::milliseconds since) { now_ = start_ + since; }
    std::string Seen() const { return terminal_.str(); }

    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::time_point() + 1h;
    std::chrono::steady_clock::time_point now_ = start_;
    std::ostringstream terminal_;
};

TEST_F(ProgressLineTest, AppearsAfterASecondIsRedrawnInPlaceAndClearedAtTheEnd)
{
    const std::string first = "\rpalette-extract: 120 of 400 files, 120 files/s, 1.0 s";
    // A shorter line covers what is left of the longer one.
    const std::string second = "\rpalette-extract: 122 of 400 files, 6.1 files/s, 20 s ";
    {
        ProgressLine progress(terminal_, terminal_, true, false, 0, Clock());
        progress.SetTotal(400);
        At(999ms);
        for (int k = 0; k < 119; ++k)
            progress.FileRead();
        EXPECT_EQ(Seen(), "") << "nothing within the first second";
        At(1000ms);
        progress.FileRead();
        EXPECT_EQ(Seen(), first);
        At(1199ms);
        progress.FileRead();
        EXPECT_EQ(Seen(), first) << "redrawn at most every 200 ms";
        At(20000ms);
        EXPECT_EQ(Seen(), first);
        progress.FileRead();
        EXPECT_EQ(Seen(), first + second);
    }
    EXPECT_EQ(Seen(), first + second + "\r" + std::string(first.size() - 1, ' ') + "\r");
}

// A message and the output stand on lines of their own: the line is cleared
// before either, and drawn again only at the start of a line.
TEST_F(ProgressLineTest, IsClearedBeforeMessagesAndOutputAndDrawnOnlyBetweenLines)
{
    {
        ProgressLine progress(terminal_, terminal_, true, true, 0, Clock());
        At(1500ms);
        progress.FileRead();
        const std::string line = "\rpalette-extract: 1 files, 0.7 files/s, 1.5 s";
        EXPECT_EQ(Seen(), line);
        progress.Messages() << "a.bmp: ";
        EXPECT_EQ(Seen(), line + "\r" + std::string(line.size() - 1, ' ') + "\ra.bmp: ");
        At(2000ms);
        progress.FileRead();
        EXPECT_EQ(Seen(), line + "\r" + std::string(line.size() - 1, ' ') + "\ra.bmp: ") << "not within a message";
        progress.Messages() << "Stream read error.\n";
        progress.Output() << "b.bmp: bitmap";
        At(2500ms);
        progress.FileRead();
        EXPECT_TRUE(Seen().ends_with("Stream read error.\nb.bmp: bitmap")) << "not within a line of output";
        progress.Output() << ", 8 bpp\n";
        At(3000ms);
        progress.FileRead();
        EXPECT_TRUE(Seen().ends_with("b.bmp: bitmap, 8 bpp\n\rpalette-extract: 4 files, 1.3 files/s, 3.0 s")) << Seen();
    }
    EXPECT_TRUE(Seen().ends_with("3.0 s\r" + std::string(44, ' ') + "\r")) << Seen();
}

// A long walk of the folders shows the files found so far, before any is read.
TEST_F(ProgressLineTest, TellsTheFilesFoundWhileTheFoldersAreWalked)
{
    ProgressLine progress(terminal_, terminal_, true, false, 0, Clock());
    progress.FilesFound(10);
    At(1500ms);
    progress.FilesFound(2500);
    const std::string walking = "\rpalette-extract: walking the folders, 2500 files found, 1.5 s";
    EXPECT_EQ(Seen(), walking);
    progress.SetTotal(3000);
    At(2000ms);
    progress.FileRead();
    const std::string reading = "\rpalette-extract: 1 of 3000 files, 0.5 files/s, 2.0 s";
    EXPECT_EQ(Seen(), walking + reading + std::string(walking.size() - reading.size(), ' '));
}

// The walk tells how many inputs it has after each folder it reads.
TEST(ProgressOptionsTest, TheWalkTellsTheInputsFoundAfterEachFolder)
{
    TemporaryFolder folder;
    for (int k = 0; k < 6; ++k)
        folder.Write("tree/sub" + std::to_string(k % 3) + "/" + std::to_string(k) + ".bmp", EightBit(DistinctTable(4)));
    const std::string tree = (folder / "tree").string();
    std::vector<std::size_t> told;
    std::ostringstream err;
    const ExtractInputs inputs({tree}, {FindPath(tree)}, ExpandRules{.recursive = true}, err,
                               [&](std::size_t found) { told.push_back(found); });
    EXPECT_EQ(told.size(), 4u) << "tree and its three subfolders";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), inputs.Count());
    EXPECT_EQ(inputs.Count(), 6u);
}

// On a narrow terminal the line is cut short of the last column: a line
// that wraps would leave its first part behind at each redraw.
TEST_F(ProgressLineTest, IsCutToTheTerminalsWidth)
{
    {
        ProgressLine progress(terminal_, terminal_, true, false, 20, Clock());
        At(1000ms);
        progress.FileRead();
        EXPECT_EQ(Seen(), "\rpalette-extract: 1 ");
    }
    EXPECT_EQ(Seen(), std::string("\rpalette-extract: 1 \r") + std::string(19, ' ') + "\r");
}

// Off: the streams are the caller's own, and nothing is ever drawn.
TEST_F(ProgressLineTest, NeverShownWritesNothingOfItsOwn)
{
    std::ostringstream output, messages;
    {
        ProgressLine progress(output, messages, false, true, 0, Clock());
        EXPECT_EQ(&progress.Output(), &output);
        EXPECT_EQ(&progress.Messages(), &messages);
        for (int second = 1; second < 5; ++second) {
            At(std::chrono::seconds(second));
            progress.FileRead();
        }
    }
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(messages.str(), "");
}

// Through the command: the options, and a run of less than a second that
// shows nothing even when asked to.
TEST(ProgressOptionsTest, ProgressOnAndOffAndNothingForAShortRun)
{
    TemporaryFolder folder;
    const std::string picture = folder.Write("a.bmp", EightBit(DistinctTable(256, 1))).string();
    const std::string missing = (folder / "missing.bmp").string();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--progress"}, {"--no-progress"}, {"--no-progress", "--progress"}}) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--list", picture, missing});
        std::ostringstream out, err;
        EXPECT_EQ(RunPaletteExtract(arguments, out, err, true, true), ExitStatus::FileFailed);
        EXPECT_EQ(err.str().find('\r'), std::string::npos) << options.front();
        EXPECT_EQ(out.str().find('\r'), std::string::npos);
        EXPECT_NE(err.str().find("missing.bmp: "), std::string::npos);
    }
    const CommandRun::Outcome refused = CommandRun::RunCommand({"--progress=yes", picture});
    EXPECT_EQ(refused.status, ExitStatus::UsageError);
}

}  // namespace
