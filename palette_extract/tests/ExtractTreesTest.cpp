// Whole trees of pictures: -r and -L, subfolders without -r, streams among
// the inputs, and -j, whose output must be the same for any number of jobs.
#include "CommandRun.h"
#include "ExtractCommand.h"
#include "ExtractOptions.h"

#include "AtomicFile.h"
#include "BitmapBytes.h"
#include "SysUtils.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include "AsAnotherUser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace BitmapBytes;

namespace {

using CommandRun::Outcome;
using CommandRun::RunCommand;

class ExtractTreesTest : public testing::Test {
protected:
    std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return folder_.Write(name, bytes).make_preferred().string();
    }
    std::string Path(const std::string& name) const { return (folder_ / name).make_preferred().string(); }

    // The files of a tree as -r takes them: each folder's entries in the
    // folder search's order, a subfolder's files where the subfolder comes.
    static void TreeOrder(const std::string& folder, std::vector<std::string>& files)
    {
        TSearchRec searchRec;
        if (FindFirst(JoinPath(folder, "*.*"), faAnyFile, searchRec) != 0)
            return;
        do {
            if (searchRec.Name == "." || searchRec.Name == "..")
                continue;
            const std::string path = JoinPath(folder, searchRec.Name);
            if (fs::is_directory(path))
                TreeOrder(path, files);
            else
                files.push_back(path);
        } while (FindNext(searchRec) == 0);
    }

    // Three levels with files before and after each subfolder.
    std::string PutTree()
    {
        for (const char* name :
             {"t/a.bmp", "t/z.bmp", "t/sub/b.bmp", "t/sub/m.bmp", "t/sub/deeper/c.bmp", "t/other/d.bmp"})
            Put(name, FourBit(DistinctTable(16, std::uint8_t(std::string(name).size()))));
        return Path("t");
    }

    TemporaryFolder folder_;
};

TEST_F(ExtractTreesTest, RecursionWalksDepthFirstInEachFoldersOrderWithNamesBelowTheArgument)
{
    const std::string tree = PutTree();
    std::vector<std::string> files;
    TreeOrder(tree, files);
    ASSERT_EQ(files.size(), 6u);
    std::string expected;
    for (const std::string& file : files)
        expected += file + ": ok\n";
    for (const char* recursive : {"-r", "--recursive"}) {
        const Outcome checked = RunCommand({"--check", recursive, tree});
        EXPECT_EQ(checked, (Outcome{ExitStatus::Success, expected, ""})) << recursive;
    }
    EXPECT_NE(expected.find(JoinPath(JoinPath(JoinPath(tree, "sub"), "deeper"), "c.bmp") + ": ok\n"),
              std::string::npos);
}

TEST_F(ExtractTreesTest, WithoutRecursionASubfolderIsSkippedWithANoticeAndFailsTheRun)
{
    const std::string tree = PutTree();
    const Outcome listed = RunCommand({"--list", tree});
    EXPECT_EQ(listed.status, ExitStatus::FileFailed);
    EXPECT_NE(listed.out.find(JoinPath(tree, "a.bmp") + ": bitmap"), std::string::npos);
    EXPECT_NE(listed.out.find(JoinPath(tree, "z.bmp") + ": bitmap"), std::string::npos);
    EXPECT_EQ(listed.out.find("b.bmp"), std::string::npos);
    EXPECT_NE(listed.err.find(JoinPath(tree, "sub") + ": a folder, skipped (-r reads it)\n"), std::string::npos);
    EXPECT_EQ(listed.err.find("Is a directory"), std::string::npos);
    // --merge and --check keep Load's view: a subfolder is an entry that stops the walk.
    EXPECT_NE(RunCommand({"--check", tree}).err.find(JoinPath(tree, "sub") + ": Unknown picture file extension (.)"),
              std::string::npos);
}

TEST_F(ExtractTreesTest, WithDashOAFolderTheOutputsMirrorTheTree)
{
    const std::string tree = PutTree();
    fs::create_directories(folder_ / "out");
    const Outcome extracted = RunCommand({"-r", "-f", "gpl", "-o", Path("out"), tree});
    EXPECT_EQ(extracted.status, ExitStatus::Success) << extracted.err;
    EXPECT_TRUE(fs::exists(folder_ / "out" / "a.bmp.gpl"));
    EXPECT_TRUE(fs::exists(folder_ / "out" / "sub" / "deeper" / "c.bmp.gpl"));
    EXPECT_TRUE(fs::exists(folder_ / "out" / "other" / "d.bmp.gpl"));
    // A folder within the tree is a folder that is read.
    const Outcome inside = RunCommand({"-r", "-o", Path("t/sub"), tree});
    EXPECT_EQ(inside.status, ExitStatus::UsageError);
    EXPECT_NE(inside.err.find("-o must not be a folder that is read: " + tree), std::string::npos);
}

TEST_F(ExtractTreesTest, OptionsThatDoNotGoTogether)
{
    const std::string tree = PutTree();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--merge", "-r", tree}, "--merge walks one folder as Load does: -r does not go with it"},
        {{"--merge", "-"}, "--merge reads files as Load does: standard input (-) does not go with it"},
        {{"--check", tree, "-"}, "--check reads files as Load does: standard input (-) does not go with it"},
        {{"--list", "-L", tree}, "-L goes with -r only"},
        {{"--list", "-j", "0", tree}, "-j takes 1 to 1024 jobs, not '0'"},
        {{"--list", "--jobs=many", tree}, "-j takes 1 to 1024 jobs, not 'many'"},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, ExitStatus::UsageError) << message;
        EXPECT_NE(outcome.err.find("palette-extract: " + message + "\n"), std::string::npos) << outcome.err;
    }
}

TEST_F(ExtractTreesTest, BinaryPalettesAreNotWrittenToATerminal)
{
    const std::string picture = Put("one.bmp", FourBit(DistinctTable(16)));
    const std::string tree = PutTree();
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-o", "-", picture}, {"--merge", tree}, {"--merge", "-f", "act", "-o", "-", tree}}) {
        const Outcome outcome = RunCommand(arguments, true);
        EXPECT_EQ(outcome.status, ExitStatus::UsageError);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("give -o FILE or send it to a pipe"), std::string::npos) << outcome.err;
    }
    // Text is fine on a terminal, and so is any palette on a pipe.
    EXPECT_EQ(RunCommand({"-f", "gpl", "-o", "-", picture}, true).status, ExitStatus::Success);
    EXPECT_EQ(RunCommand({"--list", picture}, true).status, ExitStatus::Success);
    EXPECT_EQ(RunCommand({"-o", "-", picture}, false).out.size(), 1024u);
}

// The same run with 1 and with many jobs: the same bytes out, the same
// messages in the same places, the same status and the same files written.
TEST_F(ExtractTreesTest, ManyJobsGiveWhatOneJobGives)
{
    // More files than the calling process reads before the workers take a walk over.
    for (int k = 0; k < 600; ++k) {
        const std::string folder = "j/f" + std::to_string(k % 7) + "/";
        Put(folder + "p" + std::to_string(k) + ".bmp", EightBit(DistinctTable(256, std::uint8_t(k % 5))));
        if (k % 11 == 0)
            Put(folder + "broken" + std::to_string(k) + ".bmp", Bytes{'B', 'M', 1});
        if (k % 13 == 0)
            Put(folder + "notes" + std::to_string(k) + ".txt", Bytes{'h', 'i'});
    }
#ifndef _WIN32
    // A notice that fails nothing, in the middle of the walk.
    fs::create_directory_symlink(folder_ / "j" / "f3", folder_ / "j" / "f1" / "link");
#endif
    const std::string tree = Path("j");
    for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
             {"--list"}, {"--list", "--json"}, {"--compare"}, {"--compare", "--all-pairs"}, {"--check"}}) {
        std::vector<std::string> one = mode, many = mode;
        one.insert(one.end(), {"-r", "-j", "1", tree});
        many.insert(many.end(), {"-r", "--jobs=8", tree});
        const Outcome single = RunCommand(one);
        EXPECT_EQ(single.status, ExitStatus::FileFailed) << mode.front();
        EXPECT_FALSE(single.err.empty());
        EXPECT_EQ(RunCommand(many), single) << mode.front();
    }
    const auto written = [&](const std::string& out, const std::string& jobs) {
        fs::create_directories(folder_ / out);
        const Outcome outcome = RunCommand({"-r", "-f", "jasc", "-j", jobs, "-o", Path(out), tree});
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / out))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder_ / out).string()] = TemporaryFolder::Read(entry.path());
        return std::pair(outcome, files);
    };
    const auto [singleOutcome, singleFiles] = written("one", "1");
    const auto [manyOutcome, manyFiles] = written("many", "8");
    EXPECT_EQ(manyOutcome, singleOutcome);
    EXPECT_EQ(manyFiles, singleFiles);
    EXPECT_EQ(singleFiles.size(), 600u);
}

// Two inputs whose palettes one -o folder would hold under one name are
// refused before any palette is written, the first input's too: with the
// same name always, and with names that differ by case alone where the
// folder ignores case (every folder on Windows).
TEST_F(ExtractTreesTest, OutputsThatWouldLandOnOneFileAreRefusedBeforeAnyIsWritten)
{
    const std::string output = Path("out");
    fs::create_directory(output);
    const bool foldsCase = NameCaseOfFolder(output) == NameCase::Ignored;
    struct Case {
        const char* first;
        const char* second;
        bool collide;
    };
    for (const Case& names : {Case{"col/a/X.bmp", "col/b/X.bmp", true}, Case{"col/a/X.bmp", "col/b/x.bmp", foldsCase},
                              Case{"col/a/X.bmp", "col/b/Y.bmp", false}}) {
        SCOPED_TRACE(std::string(names.first) + " and " + names.second);
        const std::string earlier = Put("col/first.bmp", FourBit(DistinctTable(16, 1)));
        const std::string first = Put(names.first, FourBit(DistinctTable(16, 2)));
        const std::string second = Put(names.second, FourBit(DistinctTable(16, 3)));
        const Outcome run = RunCommand({"-f", "gpl", "-o", output, earlier, first, second});
        if (names.collide) {
            const std::string destination = JoinPath(output, ExtractFileName(second) + ".gpl");
            EXPECT_EQ(run, (Outcome{2, "",
                                    "palette-extract: " + first + " and " + second + " would both write " +
                                        destination + "\n" + ShortUsage}));
            EXPECT_TRUE(fs::is_empty(output));
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(std::distance(fs::directory_iterator(output), fs::directory_iterator()), 3);
        }
        fs::remove_all(Path("col"));
        for (const auto& entry : fs::directory_iterator(output))
            fs::remove(entry.path());
    }
}

#ifndef _WIN32

TEST_F(ExtractTreesTest, LinksToFoldersAreFollowedOnlyWithDashLAndALoopIsReportedOnce)
{
    const std::string tree = PutTree();
    Put("elsewhere/e.bmp", FourBit(DistinctTable(16, 3)));
    fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "t" / "link");
    fs::create_directory_symlink(folder_ / "t", folder_ / "t" / "sub" / "loop");
    const std::string link = JoinPath(tree, "link");
    const std::string loop = JoinPath(JoinPath(tree, "sub"), "loop");

    const Outcome unfollowed = RunCommand({"--check", "-r", tree});
    EXPECT_EQ(unfollowed.status, ExitStatus::Success) << unfollowed.err;
    EXPECT_EQ(unfollowed.out.find("e.bmp"), std::string::npos);
    EXPECT_NE(unfollowed.err.find(link + ": a link to a folder, not followed (-L follows it)\n"), std::string::npos);

    for (const char* follow : {"-L", "--follow"}) {
        const Outcome followed = RunCommand({"--check", "-r", follow, tree});
        EXPECT_EQ(followed.status, ExitStatus::FileFailed);
        EXPECT_NE(followed.out.find(JoinPath(link, "e.bmp") + ": ok\n"), std::string::npos);
        const std::string loopNotice = loop + ": a loop: it leads to a folder above it, skipped\n";
        EXPECT_EQ(followed.err, loopNotice);
        // Every file of the tree once, the link's file besides.
        EXPECT_EQ(std::count(followed.out.begin(), followed.out.end(), '\n'), 7);
    }
}

// As find -L walks them: a folder reached by two links is no loop, and is
// read under each name, the real one too, in whatever order the folder
// search gives the names; a loop is a folder that holds itself, here
// through two links that lead into each other.
TEST_F(ExtractTreesTest, AFolderReachedByTwoLinksIsReadUnderEachNameAndOnlyAFolderAboveItselfIsALoop)
{
    Put("top/real/r.bmp", FourBit(DistinctTable(16, 1)));
    Put("top/real/deeper/d.bmp", FourBit(DistinctTable(16, 2)));
    fs::create_directories(folder_ / "top" / "a");
    fs::create_directories(folder_ / "top" / "z");
    fs::create_directory_symlink("../real", folder_ / "top" / "a" / "shared");
    fs::create_directory_symlink("../real", folder_ / "top" / "z" / "shared");
    fs::create_directory_symlink("..", folder_ / "top" / "real" / "deeper" / "up");
    const std::string top = Path("top");

    const Outcome listed = RunCommand({"--check", "-r", "-L", top});
    EXPECT_EQ(listed.status, ExitStatus::FileFailed);
    std::vector<std::string> lines;
    std::istringstream out(listed.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected;
    for (const char* through : {"real", "a/shared", "z/shared"}) {
        const std::string folder = JoinPath(top, through);
        expected.push_back(JoinPath(folder, "r.bmp") + ": ok");
        expected.push_back(JoinPath(JoinPath(folder, "deeper"), "d.bmp") + ": ok");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    // The link up is a loop under each of the three names, reported once for each.
    for (const char* through : {"real", "a/shared", "z/shared"}) {
        const std::string notice = JoinPath(JoinPath(JoinPath(top, through), "deeper"), "up") +
                                   ": a loop: it leads to a folder above it, skipped\n";
        const std::size_t at = listed.err.find(notice);
        EXPECT_NE(at, std::string::npos) << listed.err;
        EXPECT_EQ(listed.err.find(notice, at + 1), std::string::npos) << listed.err;
    }
    EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 3) << listed.err;

    // Each name gets its palettes in the mirrored tree, the real one among them.
    fs::create_directories(folder_ / "out");
    const Outcome extracted = RunCommand({"-r", "-L", "-f", "gpl", "-o", Path("out"), top});
    EXPECT_EQ(extracted.status, ExitStatus::FileFailed);
    for (const char* palette : {"real/r.bmp.gpl", "a/shared/r.bmp.gpl", "z/shared/deeper/d.bmp.gpl"})
        EXPECT_TRUE(fs::is_regular_file(folder_ / "out" / palette)) << palette;
}

TEST_F(ExtractTreesTest, AFolderThatCannotBeReadIsReportedAndTheRestIsRead)
{
    // As root, run as another user: root reads any folder.
    if (RanAsAnotherUser())
        return;
    const std::string tree = PutTree();
    Put("t/locked/x.bmp", FourBit(DistinctTable(16)));
    fs::permissions(folder_ / "t" / "locked", fs::perms::none);
    const Outcome checked = RunCommand({"--check", "-r", tree});
    fs::permissions(folder_ / "t" / "locked", fs::perms::owner_all);
    EXPECT_EQ(checked.status, ExitStatus::FileFailed);
    EXPECT_NE(checked.err.find(JoinPath(tree, "locked") + ": Permission denied.\n"), std::string::npos) << checked.err;
    EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'), 6);
}

// A pipe or device in a folder is no picture file; named directly, it is
// read for what comes, its kind told by its content.
TEST_F(ExtractTreesTest, APipeInAFolderIsRefusedAndAPipeNamedDirectlyIsRead)
{
    Put("p/a.bmp", FourBit(DistinctTable(16)));
    const std::string pipe = Path("p/x.bmp");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const Outcome listed = RunCommand({"--list", Path("p")});
    EXPECT_EQ(listed.status, ExitStatus::FileFailed);
    EXPECT_EQ(listed.err, pipe + ": Cannot open file \"" + pipe + "\". Not a regular file.\n");
    EXPECT_EQ(listed.out.find("empty file"), std::string::npos);

    const Bytes picture = EightBit(DistinctTable(256, 4));
    std::thread writer([&] {
        const int descriptor = ::open(pipe.c_str(), O_WRONLY);
        if (descriptor >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(descriptor, picture.data(), picture.size());
            ::close(descriptor);
        }
    });
    const Outcome direct = RunCommand({"--list", pipe});
    writer.join();
    EXPECT_EQ(direct.status, ExitStatus::Success) << direct.err;
    EXPECT_EQ(direct.out.rfind(pipe + ": bitmap, 8 bpp, 256 entries", 0), 0u) << direct.out;
}

#endif

}  // namespace

namespace {

// The leftover of a killed save, which the next save into its folder
// removes: met in a folder, it is named for what it is. Load stops at it
// as at any file it does not read, so --merge and --check give Load's
// message with that; the other modes take no table from its cut palette,
// here a GIMP palette that its content would tell. Named as a PATH, it is
// a file like any other.
TEST_F(ExtractTreesTest, TheLeftoverOfAKilledSaveIsNamedForWhatItIs)
{
    Put("walk/a.bmp", EightBit(DistinctTable(256)));
    const std::string text = "GIMP Palette\nName: cut\n1 2 3\tIndex 0\n";
    const std::string leftover = Put("walk/" + UnfinishedSaveName(0x0123456789ABCDEF), Bytes(text.begin(), text.end()));
    const std::string walk = Path("walk");
    fs::create_directories(folder_ / "out");
    const std::string what = "an unfinished save, removed by the next save here.\n";
    const std::string loads = leftover + ": Unknown picture file extension (.tmp): " + what;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--check", walk}, loads},
        {{"--merge", "-o", Path("merged.pal"), walk}, loads},
        {{"--list", walk}, leftover + ": " + what},
        {{"--compare", walk}, leftover + ": " + what},
        {{"-o", Path("out"), walk}, leftover + ": " + what},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, ExitStatus::FileFailed) << arguments.front();
        EXPECT_EQ(outcome.err, message) << arguments.front();
    }
    EXPECT_FALSE(fs::exists(folder_ / "merged.pal"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "out"), fs::directory_iterator()), 1);
    const Outcome named = RunCommand({"--list", leftover});
    EXPECT_EQ(named.status, ExitStatus::Success) << named.err;
}

}  // namespace
