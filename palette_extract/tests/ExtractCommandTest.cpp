#include "ExtractCommand.h"
#include "CommandRun.h"
#include "ExtractOptions.h"

#include "BitmapBytes.h"
#include "BitmapReader.h"
#include "Exceptions.h"
#include "PictureBytes.h"
#include "SysUtils.h"
#include "SystemErrorCodes.h"
#include "TemporaryFolder.h"
#include "WinTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#ifndef _WIN32
#include "ChildProcess.h"
#endif

namespace fs = std::filesystem;
using namespace BitmapBytes;

namespace {

using CommandRun::Outcome;
using CommandRun::RunCommand;

std::vector<std::uint8_t> TableBytes(const std::vector<RGBQUAD>& table)
{
    std::vector<std::uint8_t> bytes(1024, 0);
    std::memcpy(bytes.data(), table.data(), std::min<std::size_t>(table.size(), 256) * 4);
    return bytes;
}

std::vector<std::uint8_t> AsBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The digest --list shows: the CRC-32 of the entries as a palette file holds them.
std::string Digest(const std::vector<RGBQUAD>& table)
{
    std::vector<std::uint8_t> bytes(table.size() * 4);
    std::memcpy(bytes.data(), table.data(), bytes.size());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", PictureBytes::Crc32(bytes));
    return text;
}

class ExtractCommandTest : public testing::Test {
protected:
    std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return folder_.Write(name, bytes).make_preferred().string();
    }
    // Names below the folder, with the system's own separator.
    std::string Path(const std::string& name) const { return (folder_ / name).make_preferred().string(); }
    std::vector<std::uint8_t> Read(const std::string& name) const { return TemporaryFolder::Read(folder_ / name); }
    // A folder whose reports run to more than one piece of a report file
    // (64 KiB), with one broken file among the pictures.
    std::string ManyPictures()
    {
        const std::string stem(120, 'n');
        for (int k = 0; k < 450; ++k)
            Put("many/" + stem + std::to_string(k) + ".bmp", EightBit(DistinctTable(256, std::uint8_t(k % 3))));
        Put("many/broken.bmp", Bytes{'B', 'M', 1});
        return Path("many");
    }

    TemporaryFolder folder_;
};

// ---- Extracting one table --------------------------------------------------------

// The current folder for as long as it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path previous_;
};

TEST_F(ExtractCommandTest, OneBitmapGivesItsTableInTheCurrentFolderOrOnStandardOutput)
{
    const auto table = DistinctTable(256, 5);
    const std::string picture = Put("genew/sprite.bmp", EightBit(table));
    fs::create_directories(folder_ / "work");
    {
        // Beside the picture, a palette file would stop every later walk of its folder.
        const CurrentFolder work(folder_ / "work");
        const Outcome extracted = RunCommand({picture});
        EXPECT_EQ(extracted.status, ExitStatus::Success) << extracted.err;
        EXPECT_EQ(extracted.out, "");
        RunCommand({"-f", "gpl", Put("genew/other.bmp", FourBit(DistinctTable(16)))});
        const Outcome merged = RunCommand({"--merge", "-f", "act", picture});
        EXPECT_EQ(merged.status, ExitStatus::Success) << merged.err;
    }
    EXPECT_EQ(Read("work/sprite.bmp.pal"), TableBytes(table));
    EXPECT_TRUE(fs::exists(folder_ / "work/other.bmp.gpl"));
    EXPECT_EQ(Read("work/sprite.bmp.act").size(), 768u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "genew"), fs::directory_iterator()), 2);

    const Outcome piped = RunCommand({"-o", "-", picture});
    EXPECT_EQ(piped.status, ExitStatus::Success);
    EXPECT_EQ(AsBytes(piped.out), TableBytes(table));

    const Outcome named =
        RunCommand({"-f", "jasc", "-o", Path("named.txt"), Put("small.bmp", FourBit(DistinctTable(16)))});
    EXPECT_EQ(named.status, ExitStatus::Success);
    const std::vector<std::uint8_t> written = Read("named.txt");
    const std::string jasc(written.begin(), written.end());
    EXPECT_EQ(jasc.substr(0, 18), "JASC-PAL\r\n0100\r\n16");
}

TEST_F(ExtractCommandTest, SeveralInputsWriteOnePaletteEachIntoTheFolderOfO)
{
    Put("art/a.bmp", EightBit(DistinctTable(256, 1)));
    Put("art/b.bmp", FourBit(DistinctTable(16, 2)));
    fs::create_directories(folder_ / "out");

    const Outcome outcome = RunCommand({"-f", "rgbquad", "-o", Path("out"), Path("art")});
    EXPECT_EQ(outcome.status, ExitStatus::Success) << outcome.err;
    EXPECT_EQ(Read("out/a.bmp.pal"), TableBytes(DistinctTable(256, 1)));
    EXPECT_EQ(Read("out/b.bmp.pal"), TableBytes(DistinctTable(16, 2)));
    // Nothing is written into the folder that is read.
    EXPECT_FALSE(fs::exists(folder_ / "art/a.bmp.pal"));

    // A folder takes the palette of a single picture too.
    EXPECT_EQ(RunCommand({"-f", "act", "-o", Path("out"), Path("art/b.bmp")}).status, ExitStatus::Success);
    EXPECT_EQ(Read("out/b.bmp.act").size(), 772u);
}

TEST_F(ExtractCommandTest, ABadFileIsReportedAndTheOthersAreStillWritten)
{
    Put("art/good.bmp", EightBit(DistinctTable(256, 1)));
    Bytes bad = EightBit(DistinctTable(256));
    bad[1] = 'X';  // signature
    Put("art/bad.bmp", bad);
    fs::create_directories(folder_ / "out");

    const Outcome outcome = RunCommand({"-o", Path("out"), Path("art")});
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.err, Path("art/bad.bmp") + ": Bitmap image is not valid.\n");
    EXPECT_EQ(Read("out/good.bmp.pal"), TableBytes(DistinctTable(256, 1)));
    EXPECT_FALSE(fs::exists(folder_ / "out/bad.bmp.pal"));
}

TEST_F(ExtractCommandTest, AnExistingOutputIsReplacedOnlyByACompleteNewOne)
{
    const std::string picture = Put("sprite.bmp", EightBit(DistinctTable(256, 9)));
    Put("old.pal", std::vector<std::uint8_t>(2000, 0xAB));
    EXPECT_EQ(RunCommand({"-o", Path("old.pal"), picture}).status, ExitStatus::Success);
    EXPECT_EQ(Read("old.pal"), TableBytes(DistinctTable(256, 9)));

    // A failing input leaves the old file alone.
    Put("keep.pal", std::vector<std::uint8_t>(10, 0xCD));
    const Outcome failed = RunCommand({"-o", Path("keep.pal"), Put("broken.bmp", Bytes{'B', 'M', 1})});
    EXPECT_EQ(failed.status, ExitStatus::FileFailed);
    EXPECT_EQ(failed.err, Path("broken.bmp") + ": Stream read error.\n");
    EXPECT_EQ(Read("keep.pal"), std::vector<std::uint8_t>(10, 0xCD));

    // So does an output that cannot be created; the failure says where.
    const Outcome unwritable = RunCommand({"-o", Path("missing/x.pal"), picture});
    EXPECT_EQ(unwritable.status, ExitStatus::FileFailed);
    EXPECT_EQ(unwritable.err.rfind("palette-extract: Cannot create file \"" + Path("missing/x.pal") + "\". ", 0), 0u)
        << unwritable.err;
}

// However the output is spelt, it never replaces an input, and nothing at all is written then.
TEST_F(ExtractCommandTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    const Bytes pictureBytes = EightBit(DistinctTable(256, 4));
    const std::string picture = Put("art/a.bmp", pictureBytes);
    const std::string other = Put("art/b.bmp", EightBit(DistinctTable(256, 8)));
    const std::string entry = Path("art") + PathDelim + "a.bmp";  // as the folder search names it
    // An input that the palette of art/b.bmp would replace.
    const std::string palette = Put("out/b.bmp.pal", {1, 2, 3});
    const std::string linked = Path("linked.bmp");
    fs::create_hard_link(picture, linked);
    const std::string dotted = Path("art") + PathDelim + "." + PathDelim + "a.bmp";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string input;
    };
    std::vector<Case> cases = {
        {{"-o", picture, picture}, picture, picture},
        {{"-o", dotted, picture}, dotted, picture},
        {{"--output=" + linked, picture}, linked, picture},
        {{"-o", Path("out"), Path("art"), palette}, Path("out") + PathDelim + "b.bmp.pal", palette},
        {{"--merge", "-o", picture, other, picture}, picture, picture},
        {{"--merge", "-o", linked, Path("art")}, linked, entry},
        {{"--list", "-o", picture, Path("art")}, picture, entry},
        {{"--list", "--json", "-o", dotted, picture}, dotted, picture},
        {{"--check", "-o", linked, other, picture}, linked, picture},
        {{"--compare", "-o", picture, other, picture}, picture, picture},
    };
    if (PathDelim == '/') {
        fs::create_symlink(picture, folder_ / "symlink.bmp");
        cases.push_back({{"-o", Path("symlink.bmp"), picture}, Path("symlink.bmp"), picture});
        cases.push_back({{"--merge", "-o", picture, Path("symlink.bmp")}, picture, Path("symlink.bmp")});
    }
    for (const Case& test : cases) {
        const Outcome outcome = RunCommand(test.arguments);
        EXPECT_EQ(outcome.status, ExitStatus::FileFailed) << test.output;
        EXPECT_EQ(outcome.out, "") << test.output;
        EXPECT_EQ(outcome.err, "palette-extract: the output " + test.output + " is the input " + test.input +
                                   "; nothing was written\n");
        EXPECT_EQ(Read("art/a.bmp"), pictureBytes) << test.output;
        EXPECT_EQ(Read("out/b.bmp.pal"), (std::vector<std::uint8_t>{1, 2, 3})) << test.output;
        EXPECT_FALSE(fs::exists(folder_ / "out/a.bmp.pal")) << test.output;
    }
}

TEST_F(ExtractCommandTest, APictureWithoutATableThatLoadCopiesIsAnError)
{
    const struct {
        const char* name;
        Bytes bytes;
        const char* why;
    } cases[] = {
        {"rle8.bmp",
         BuildBitmapFile({.width = 4,
                          .height = 1,
                          .compression = BitmapCompression::RunLength8,
                          .colorTable = DistinctTable(256),
                          .pixels = {4, 7, 0, 1}}),
         "run-length encoded"},
        {"rle4.bmp",
         BuildBitmapFile({.width = 4,
                          .height = 1,
                          .bitCount = 4,
                          .compression = BitmapCompression::RunLength4,
                          .colorTable = DistinctTable(16),
                          .pixels = {4, 0x12, 0, 1}}),
         "run-length encoded"},
        {"photo.bmp", TwentyFourBit(), "24 bits per pixel"},
        {"optimised.bmp",
         BuildBitmapFile({.width = 1,
                          .height = 1,
                          .bitCount = 24,
                          .colorsUsed = 2,
                          .colorTable = DistinctTable(2),
                          .pixels = {1, 2, 3, 0}}),
         "24 bits per pixel"},
        {"high.bmp", BuildBitmapFile({.width = 2, .height = 1, .bitCount = 16, .pixels = {0, 0, 0, 0}}),
         "16 bits per pixel"},
        {"deep.bmp",
         BuildBitmapFile({.width = 1,
                          .height = 1,
                          .bitCount = 32,
                          .compression = BitmapCompression::BitFields,
                          .masks = {0xFF0000, 0xFF00, 0xFF},
                          .pixels = {1, 2, 3, 4}}),
         "32 bits per pixel"},
        {"empty.bmp", {}, "empty file"},
    };
    for (const auto& test : cases) {
        const std::string picture = Put(std::string("art/") + test.name, test.bytes);
        const Outcome outcome = RunCommand({"-f", "jasc", "-o", Path("out.pal"), picture});
        EXPECT_EQ(outcome.status, ExitStatus::FileFailed) << test.name;
        EXPECT_EQ(outcome.err, picture + ": no colour table that Load copies (" + test.why + ")\n");
        EXPECT_FALSE(fs::exists(folder_ / "out.pal")) << test.name;
    }
    // Among the entries of a folder, the others are still written.
    Put("art/good.bmp", FourBit(DistinctTable(16)));
    fs::create_directories(folder_ / "out");
    EXPECT_EQ(RunCommand({"-o", Path("out"), Path("art")}).status, ExitStatus::FileFailed);
    EXPECT_EQ(Read("out/good.bmp.pal"), TableBytes(DistinctTable(16)));
    EXPECT_FALSE(fs::exists(folder_ / "out/photo.bmp.pal"));

    const Outcome icon = RunCommand(
        {"-o", "-", Put("app.ico", PictureBytes::BuildIconFile({{.image = PictureBytes::SolidIconDib(1, 2, 3)}}))});
    EXPECT_EQ(icon.status, ExitStatus::FileFailed);
    EXPECT_EQ(icon.out, "");
    EXPECT_EQ(icon.err, Path("app.ico") + ": Can only modify an image if it contains a bitmap.\n");
}

TEST_F(ExtractCommandTest, StoredGivesTheTableAsTheFileHoldsItEveryByteInOrder)
{
    const auto table = DistinctTable(256, 6);
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<RGBQUAD> stored;
    } cases[] = {
        {"rle8.bmp",
         BuildBitmapFile({.width = 4,
                          .height = 1,
                          .compression = BitmapCompression::RunLength8,
                          .colorTable = table,
                          .pixels = {4, 7, 0, 1}}),
         table},
        {"optimised.bmp",
         BuildBitmapFile({.width = 1,
                          .height = 1,
                          .bitCount = 24,
                          .colorsUsed = 3,
                          .colorTable = DistinctTable(3, 1),
                          .pixels = {1, 2, 3, 0}}),
         DistinctTable(3, 1)},
        {"masks.bmp",
         BuildBitmapFile({.width = 1,
                          .height = 1,
                          .bitCount = 32,
                          .compression = BitmapCompression::BitFields,
                          .colorsUsed = 2,
                          .colorTable = DistinctTable(2, 7),
                          .masks = {0xFF0000, 0xFF00, 0xFF},
                          .pixels = {1, 2, 3, 4}}),
         DistinctTable(2, 7)},
        // Load keeps 16 of the 20 that a 4-bit file declares.
        {"twenty.bmp",
         BuildBitmapFile({.width = 8,
                          .height = 1,
                          .bitCount = 4,
                          .colorsUsed = 20,
                          .colorTable = DistinctTable(20),
                          .pixels = {0x01, 0x23, 0x45, 0x67}}),
         DistinctTable(20)},
        {"core.bmp",
         BuildBitmapFile({.width = 8,
                          .height = 1,
                          .bitCount = 1,
                          .headerSize = 12,
                          .colorTable = DistinctTable(2),
                          .pixels = {0, 0, 0, 0}}),
         WithoutFourthByte(DistinctTable(2))},
    };
    for (const auto& test : cases) {
        const Outcome outcome = RunCommand({"--stored", "-o", "-", Put(test.name, test.bytes)});
        EXPECT_EQ(outcome.status, ExitStatus::Success) << test.name << outcome.err;
        EXPECT_EQ(AsBytes(outcome.out), TableBytes(test.stored)) << test.name;
    }
    const Outcome counted = RunCommand({"--stored", "-f", "jasc", "-o", "-", Path("optimised.bmp")});
    EXPECT_EQ(counted.out.substr(0, 19), "JASC-PAL\r\n0100\r\n3\r\n");

    const Bytes tooMany = BuildBitmapFile({.width = 1,
                                           .height = 1,
                                           .bitCount = 24,
                                           .colorsUsed = 300,
                                           .colorTable = DistinctTable(300),
                                           .pixels = {1, 2, 3, 0}});
    const struct {
        std::string path;
        std::string message;
    } refused[] = {
        {Put("photo.bmp", TwentyFourBit()), "no colour table in the file (24 bits per pixel)"},
        {Put("empty.bmp", {}), "no colour table in the file (empty file)"},
        {Put("long.bmp", tooMany), "the file holds 300 colour-table entries, more than the 256 of a palette."},
    };
    for (const auto& test : refused) {
        const Outcome outcome = RunCommand({"--stored", "-o", "-", test.path});
        EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, test.path + ": " + test.message + "\n");
    }
}

TEST_F(ExtractCommandTest, APathThatDoesNotExistGetsTheSystemsText)
{
    const std::string absent = Path("absent.bmp");
    const std::string good = Put("good.bmp", FourBit(DistinctTable(16)));
    const std::string message = absent + ": " + SysErrorMessage(SystemErrorCodes::FileNotFound) + ".\n";
    const std::vector<std::vector<std::string>> modes = {{},         {"--stored"},  {"--merge"},
                                                         {"--list"}, {"--compare"}, {"--check"}};
    for (std::vector<std::string> arguments : modes) {
        arguments.insert(arguments.end(), {"-o", "-", absent});
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, ExitStatus::FileFailed) << arguments.front();
        EXPECT_EQ(outcome.err, message) << arguments.front();
    }
    // Not "Unknown picture file extension (.)" for a name without one.
    EXPECT_EQ(RunCommand({"--check", Path("absent")}).err,
              Path("absent") + ": " + SysErrorMessage(SystemErrorCodes::FileNotFound) + ".\n");
    const Outcome listed = RunCommand({"--list", "--json", absent, good});
    EXPECT_EQ(listed.err, message);
    EXPECT_NE(listed.out.find("\"error\": \"" + SysErrorMessage(SystemErrorCodes::FileNotFound) + ".\"}"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\"entries\": 16"), std::string::npos) << listed.out;
}

// ---- --merge ---------------------------------------------------------------------------

TEST_F(ExtractCommandTest, MergeOverwritesTheFirstEntriesOfEachTableInOrder)
{
    const auto eight = DistinctTable(256, 1);
    const auto four = DistinctTable(16, 40);
    const auto hundred = DistinctTable(100, 90);
    const std::vector<std::string> inputs = {Put("1.bmp", EightBit(eight)), Put("2.bmp", FourBit(four)),
                                             Put("3.bmp", TwentyFourBit()), Put("4.bmp", EightBit(hundred, 100)),
                                             Put("5.bmp", {})};
    std::vector<RGBQUAD> expected = eight;
    std::copy(hundred.begin(), hundred.end(), expected.begin());  // 100 entries over 16 over 256

    std::vector<std::string> arguments = {"--merge", "-o", "-"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const Outcome outcome = RunCommand(arguments);
    EXPECT_EQ(outcome.status, ExitStatus::Success) << outcome.err;
    EXPECT_EQ(AsBytes(outcome.out), TableBytes(expected));

    // Reversed, the 256-entry table comes last and covers everything.
    const Outcome reversed = RunCommand({"--merge", "-o", "-", inputs[4], inputs[3], inputs[2], inputs[1], inputs[0]});
    EXPECT_EQ(AsBytes(reversed.out), TableBytes(eight));

    // A merged palette always has all 256 entries: an ACT of them needs no count.
    const Outcome act = RunCommand({"--merge", "-f", "act", "-o", "-", inputs[1]});
    EXPECT_EQ(act.out.size(), 768u);
}

TEST_F(ExtractCommandTest, MergeWritesNothingWhenAFileWouldStopTheWalk)
{
    const std::string good = Put("good.bmp", EightBit(DistinctTable(256, 1)));
    const std::string notes = Put("notes.txt", Bytes{'x'});
    Put("merged.pal", std::vector<std::uint8_t>(4, 0xEE));
    const Outcome outcome = RunCommand({"--merge", "-o", Path("merged.pal"), good, notes, good});
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.err, notes + ": Unknown picture file extension (.txt)\n");
    EXPECT_EQ(Read("merged.pal"), std::vector<std::uint8_t>(4, 0xEE));
}

// ---- --list ------------------------------------------------------------------------------

TEST_F(ExtractCommandTest, ListDescribesEachInputFromItsHeaderAndTable)
{
    const auto table = DistinctTable(256);
    Put("list/a.bmp", EightBit(table));
    const std::string folder = Path("list");
    const std::vector<std::string> inputs = {
        folder + PathDelim + "a.bmp",
        Put("core.bmp", BuildBitmapFile({.width = 1,
                                         .height = 1,
                                         .bitCount = 1,
                                         .headerSize = 12,
                                         .colorTable = DistinctTable(2),
                                         .pixels = {0, 0, 0, 0}})),
        Put("rle.bmp", BuildBitmapFile({.width = 2,
                                        .height = 1,
                                        .compression = BitmapCompression::RunLength8,
                                        .colorTable = table,
                                        .pixels = {2, 1, 0, 1}})),
        Put("photo.bmp", TwentyFourBit()),
        Put("empty.bmp", {}),
        Put("app.ico", Bytes{0, 0}),  // not read past opening: only --check decodes icons
        Put("bad.bmp", Bytes{'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    };
    const Outcome outcome =
        RunCommand({"--list", folder, inputs[1], inputs[2], inputs[3], inputs[4], inputs[5], inputs[6]});
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.err, inputs[6] + ": Bitmap image is not valid.\n");
    EXPECT_EQ(outcome.out,
              inputs[0] + ": bitmap, 8 bpp, info header (40 bytes), BI_RGB, 256 entries, crc32 " + Digest(table) +
                  "\n" + inputs[1] + ": bitmap, 1 bpp, core header (12 bytes), BI_RGB, 2 entries, crc32 " +
                  Digest(WithoutFourthByte(DistinctTable(2))) + "\n" + inputs[2] +
                  ": bitmap, 8 bpp, info header (40 bytes), BI_RLE8, 0 entries, crc32 00000000\n" + inputs[3] +
                  ": bitmap, 24 bpp, info header (40 bytes), BI_RGB, 0 entries, crc32 00000000\n" + inputs[4] +
                  ": bitmap, empty file, 0 entries\n" + inputs[5] + ": icon, no colour table\n");
}

// The digest runs eight bytes at a time with a tail: tables of every length
// up to past a few steps, of odd counts too, must give the plain CRC-32.
TEST_F(ExtractCommandTest, ListDigestIsTheCrcOfTheTableForEveryLength)
{
    for (int entries : {1, 2, 3, 5, 7, 9, 16, 100, 255}) {
        const auto table = DistinctTable(entries, std::uint8_t(entries));
        const std::string picture =
            Put("colours" + std::to_string(entries) + ".bmp", EightBit(table, std::uint32_t(entries)));
        const Outcome outcome = RunCommand({"--list", picture});
        EXPECT_EQ(outcome.out, picture + ": bitmap, 8 bpp, info header (40 bytes), BI_RGB, " + std::to_string(entries) +
                                   " entries, crc32 " + Digest(table) + "\n");
    }
}

TEST_F(ExtractCommandTest, ListAsJsonHasOneObjectPerInputFailuresToo)
{
    // A double quote cannot be part of a Windows file name; there the
    // backslashes of the path need the same escaping.
    const std::string good = Put(PathDelim == '/' ? "quote\"d.bmp" : "plain.bmp", FourBit(DistinctTable(16)));
    const std::string bad = Put("short.bmp", Bytes{'B', 'M'});
    const std::string icon = Put("app.ico", Bytes{0, 0});
    const Outcome outcome = RunCommand({"--list", "--json", good, bad, icon});
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.err, bad + ": Stream read error.\n");
    const auto json = [](const std::string& text) {
        std::string escaped;
        for (char c : text)
            escaped += c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
        return escaped;
    };
    EXPECT_EQ(outcome.out, "[\n"
                           "  {\"name\": \"" +
                               json(good) +
                               "\", \"kind\": \"bitmap\", \"bitsPerPixel\": 4, \"header\": \"info\", "
                               "\"headerSize\": 40, \"compression\": \"BI_RGB\", \"entries\": 16, \"crc32\": \"" +
                               Digest(DistinctTable(16)) +
                               "\"},\n"
                               "  {\"name\": \"" +
                               json(bad) +
                               "\", \"error\": \"Stream read error.\"},\n"
                               "  {\"name\": \"" +
                               json(icon) +
                               "\", \"kind\": \"icon\", \"entries\": 0, \"crc32\": \"00000000\"}\n"
                               "]\n");
    fs::create_directories(folder_ / "empty");
    EXPECT_EQ(RunCommand({"--list", "--json", Path("empty")}).out, "[]\n");
}

// A name's bytes survive JSON: UTF-8 as it is, every other byte as a lone
// surrogate U+DC80 to U+DCFF, as Python's "surrogateescape" reads them back.
TEST_F(ExtractCommandTest, ListAsJsonKeepsEveryNameApart)
{
    if (PathDelim != '/')
        GTEST_SKIP() << "Windows names are text in the code page; control characters cannot be part of them";
    const std::string latin1 = Put("caf\xE9.bmp", FourBit(DistinctTable(16)));
    const std::string utf8 = Put("caf\xC3\xA9.bmp", FourBit(DistinctTable(16)));
    const std::string controls = Put("c\x1B[2J\xC2\x9B\x7F\n.bmp", FourBit(DistinctTable(16)));
    const Outcome outcome = RunCommand({"--list", "--json", latin1, utf8, controls});
    EXPECT_EQ(outcome.status, ExitStatus::Success) << outcome.err;
    const std::string folder = folder_.Path().string() + "/";
    EXPECT_NE(outcome.out.find("{\"name\": \"" + folder + "caf\\udce9.bmp\""), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("{\"name\": \"" + folder + "caf\xC3\xA9.bmp\""), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("{\"name\": \"" + folder + "c\\u001b[2J\\u009b\\u007f\\u000a.bmp\""), std::string::npos)
        << outcome.out;
}

// A name that holds a line break or an escape sequence cannot forge a line or
// act on the terminal, in any text the command prints.
// A report into a file is the one on standard output, byte for byte, in
// however many pieces it goes out; the messages are the same too.
TEST_F(ExtractCommandTest, AReportIntoAFileIsTheOneOnStandardOutput)
{
    const std::string folder = ManyPictures();
    const std::vector<std::vector<std::string>> modes = {{"--list"}, {"--list", "--json"}, {"--compare"}, {"--check"}};
    for (const std::vector<std::string>& mode : modes) {
        Put("report.txt", AsBytes("an old report\n"));
        std::vector<std::string> toStandardOutput = mode;
        toStandardOutput.push_back(folder);
        std::vector<std::string> toFile = mode;
        toFile.insert(toFile.end(), {"-o", Path("report.txt"), folder});
        const Outcome shown = RunCommand(toStandardOutput);
        const Outcome written = RunCommand(toFile);
        EXPECT_GT(shown.out.size(), std::size_t{64} << 10) << mode.back();
        EXPECT_EQ(written.status, shown.status) << mode.back();
        EXPECT_EQ(written.err, shown.err) << mode.back();
        EXPECT_EQ(written.out, "") << mode.back();
        EXPECT_TRUE(Read("report.txt") == AsBytes(shown.out)) << mode.back();
    }
}

#ifndef _WIN32
// A report file that fails partway, here past a limit of the file's size
// after its first piece, leaves the old file as it was and nothing beside it.
TEST_F(ExtractCommandTest, AReportFileThatFailsPartwayLeavesTheOldOne)
{
    const std::string folder = ManyPictures();
    Put("report.txt", AsBytes("an old report\n"));
    const std::optional<std::string> outcome = RunInChild([&]() -> std::string {
        if (!LimitFileSize(70000))
            return "setrlimit failed";
        const Outcome run = RunCommand({"--list", "-o", Path("report.txt"), folder});
        return std::to_string(run.status) + " " + run.err;
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->rfind(std::to_string(ExitStatus::FileFailed) + " ", 0), 0u) << *outcome;
    const std::string failure =
        "palette-extract: Cannot replace file \"" + Path("report.txt") + "\". " + SysErrorMessage(EFBIG) + ".\n";
    EXPECT_NE(outcome->find(failure), std::string::npos) << *outcome;
    EXPECT_EQ(outcome->find(failure), outcome->rfind(failure)) << "shown once";
    EXPECT_EQ(Read("report.txt"), AsBytes("an old report\n"));
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"many", "report.txt"}));
}
#endif

TEST_F(ExtractCommandTest, ControlCharactersInNamesAreShownEscaped)
{
    if (PathDelim != '/')
        GTEST_SKIP() << "Windows file names cannot hold control characters";
    const auto table = DistinctTable(16, 2);
    const std::string forged = Put("a\nb.bmp: ok\r\t.bmp", FourBit(table));
    const std::string escape = Put("red\x1B[31m\xC2\x9B.bmp", FourBit(DistinctTable(16, 9)));
    const std::string broken = Put("cut\x7F.bmp", Bytes{'B', 'M'});
    const std::string shownForged = Path("a\\nb.bmp: ok\\r\\t.bmp");
    const std::string shownEscape = Path("red\\x1B[31m\\xC2\\x9B.bmp");
    const std::string shownBroken = Path("cut\\x7F.bmp");

    const Outcome checked = RunCommand({"--check", forged, escape, broken, Path("gone\x1B.bmp")});
    EXPECT_EQ(checked.out, shownForged + ": ok\n" + shownEscape + ": ok\n");
    EXPECT_EQ(checked.err, shownBroken + ": Stream read error.\n" + Path("gone\\x1B.bmp") + ": " +
                               SysErrorMessage(SystemErrorCodes::FileNotFound) + ".\n");

    const Outcome listed = RunCommand({"--list", forged});
    EXPECT_EQ(listed.out, shownForged + ": bitmap, 4 bpp, info header (40 bytes), BI_RGB, 16 entries, crc32 " +
                              Digest(table) + "\n");

    const Outcome compared = RunCommand({"--compare", forged, escape});
    EXPECT_EQ(compared.out.find('\x1B'), std::string::npos) << compared.out;
    EXPECT_NE(compared.out.find(": " + shownForged + "\n"), std::string::npos) << compared.out;
    EXPECT_NE(compared.out.find("\n" + shownForged + " and " + shownEscape + ": 16 entries differ\n"),
              std::string::npos)
        << compared.out;

    // The extension in Load's own message is part of the name too.
    const std::string oddExtension = Put("notes.t\nxt", Bytes{'x'});
    EXPECT_EQ(RunCommand({"--check", oddExtension}).err,
              Path("notes.t\\nxt") + ": Unknown picture file extension (.t\\nxt)\n");
}

// ---- --compare ---------------------------------------------------------------------------

TEST_F(ExtractCommandTest, CompareGroupsAlikeTablesAndNamesTheEntriesThatDiffer)
{
    const auto table = DistinctTable(256, 3);
    auto changed = table;
    changed[7] = {.rgbBlue = 0x33, .rgbGreen = 0x22, .rgbRed = 0x11, .rgbReserved = table[7].rgbReserved};
    changed[200].rgbReserved ^= 0xFF;  // only the fourth byte
    const std::string first = Put("first.bmp", EightBit(table));
    const std::string second = Put("second.bmp", EightBit(table));
    const std::string odd = Put("odd.bmp", EightBit(changed));

    const Outcome outcome = RunCommand({"--compare", first, odd, second});
    EXPECT_EQ(outcome.status, ExitStatus::Success) << outcome.err;
    char colour7[8], colour200[8], reserved[32];
    std::snprintf(colour7, sizeof colour7, "#%02X%02X%02X", table[7].rgbRed, table[7].rgbGreen, table[7].rgbBlue);
    std::snprintf(colour200, sizeof colour200, "#%02X%02X%02X", table[200].rgbRed, table[200].rgbGreen,
                  table[200].rgbBlue);
    std::snprintf(reserved, sizeof reserved, "(reserved %02X %02X)", table[200].rgbReserved, changed[200].rgbReserved);
    EXPECT_EQ(outcome.out, "2 different tables:\n"
                           "  1: 256 entries, crc32 " +
                               Digest(table) + ": " + first + " " + second +
                               "\n"
                               "  2: 256 entries, crc32 " +
                               Digest(changed) + ": " + odd + "\n" + first + " and " + odd +
                               ": 2 entries differ\n"
                               "    7: " +
                               colour7 +
                               " #112233\n"
                               "    200: " +
                               colour200 + " " + colour200 + " " + reserved + "\n");
}

TEST_F(ExtractCommandTest, CompareShowsEntriesThatOnlyOneTableHas)
{
    const auto table = DistinctTable(16, 3);
    auto longer = DistinctTable(256, 3);
    std::copy(table.begin(), table.end(), longer.begin());
    longer[16] = {.rgbBlue = 3, .rgbGreen = 2, .rgbRed = 1};
    const Outcome outcome = RunCommand({"--compare", Put("a.bmp", FourBit(table)), Put("b.bmp", EightBit(longer))});
    EXPECT_NE(outcome.out.find(": 240 entries differ\n    16: none #010203\n    17: none #"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(RunCommand({"--compare", Put("c.bmp", FourBit(table))}).out.substr(0, 9), "1 table:\n");
}

std::string ColourText(const RGBQUAD& entry)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    return text;
}

// The output grows with the number of groups: each group is set against one,
// and every pair only when asked.
TEST_F(ExtractCommandTest, CompareSetsEachGroupAgainstTheLargestTheFirstOrEveryOther)
{
    const auto base = DistinctTable(16, 1);
    auto oneChanged = base, twoChanged = base;
    oneChanged[1] = {.rgbBlue = 1, .rgbGreen = 1, .rgbRed = 1, .rgbReserved = base[1].rgbReserved};
    twoChanged[2] = {.rgbBlue = 2, .rgbGreen = 2, .rgbRed = 2, .rgbReserved = base[2].rgbReserved};
    const std::string a = Put("a.bmp", FourBit(oneChanged));
    const std::string b = Put("b.bmp", FourBit(base));
    const std::string d = Put("d.bmp", FourBit(twoChanged));
    const std::string c = Put("c.bmp", FourBit(base));
    const std::string groups = "3 different tables:\n"
                               "  1: 16 entries, crc32 " +
                               Digest(oneChanged) + ": " + a +
                               "\n"
                               "  2: 16 entries, crc32 " +
                               Digest(base) + ": " + b + " " + c +
                               "\n"
                               "  3: 16 entries, crc32 " +
                               Digest(twoChanged) + ": " + d + "\n";
    const std::string baseAndOne = ": 1 entry differs\n    1: " + ColourText(base[1]) + " #010101\n";
    const std::string baseAndTwo = ": 1 entry differs\n    2: " + ColourText(base[2]) + " #020202\n";
    const std::string oneAndTwo =
        ": 2 entries differ\n    1: #010101 " + ColourText(base[1]) + "\n    2: " + ColourText(base[2]) + " #020202\n";

    const Outcome largest = RunCommand({"--compare", a, b, d, c});
    EXPECT_EQ(largest.status, ExitStatus::Success) << largest.err;
    EXPECT_EQ(largest.out, groups + b + " and " + a + baseAndOne + b + " and " + d + baseAndTwo);

    const std::string firstAndBase = ": 1 entry differs\n    1: #010101 " + ColourText(base[1]) + "\n";
    const Outcome first = RunCommand({"--compare", "--against-first", a, b, d, c});
    EXPECT_EQ(first.out, groups + a + " and " + b + firstAndBase + a + " and " + d + oneAndTwo);

    const Outcome pairs = RunCommand({"--compare", "--all-pairs", a, b, d, c});
    EXPECT_EQ(pairs.out,
              groups + a + " and " + b + firstAndBase + a + " and " + d + oneAndTwo + b + " and " + d + baseAndTwo);

    // A build step stops on a changed palette.
    EXPECT_EQ(RunCommand({"--compare", "--fail-on-diff", a, b}).status, ExitStatus::FileFailed);
    EXPECT_EQ(RunCommand({"--compare", "--fail-on-diff", b, c}).status, ExitStatus::Success);

    // Forty different tables give 39 comparisons, or all 780 pairs.
    std::vector<std::string> many = {"--compare"};
    for (int k = 0; k < 40; ++k)
        many.push_back(Put("many/" + std::to_string(k) + ".bmp", FourBit(DistinctTable(16, std::uint8_t(k)))));
    const auto comparisons = [](const std::string& out) {
        std::size_t count = 0;
        for (std::size_t at = out.find(" and "); at != std::string::npos; at = out.find(" and ", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(comparisons(RunCommand(many).out), 39u);
    many.push_back("--all-pairs");
    EXPECT_EQ(comparisons(RunCommand(many).out), 780u);
}

// ---- --check -------------------------------------------------------------------------------

TEST_F(ExtractCommandTest, CheckGivesTheMessagesThatLoadWouldShow)
{
    Bytes badMagic = EightBit(DistinctTable(256));
    badMagic[0] = 'X';  // signature
    const Bytes whole = EightBit(DistinctTable(256));
    const Bytes truncated(whole.begin(), whole.begin() + 14 + 40 + 30 * 4);  // the table ends after 30 entries
    // A header that any header read accepts; only the pixels are too many to hold.
    const Bytes huge = BuildBitmapFile({.width = 20000, .height = 20000, .colorTable = DistinctTable(256)});
    const std::vector<std::string> inputs = {
        Put("good.bmp", whole),
        Put("notes.txt", Bytes{'h', 'i'}),
        Put("magic.bmp", badMagic),
        Put("cut.bmp", truncated),
        Put("app.ico", PictureBytes::BuildIconFile({{.image = PictureBytes::SolidIconDib(1, 2, 3)}})),
        Put("broken.ico", Bytes{0, 0, 1, 0}),
        Put("huge.bmp", huge),
        Put("empty.bmp", {}),
    };
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const Outcome outcome = RunCommand(arguments);
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.out, inputs[0] + ": ok\n" + inputs[7] + ": ok\n");
    EXPECT_EQ(outcome.err, inputs[1] + ": Unknown picture file extension (.txt)\n" + inputs[2] +
                               ": Bitmap image is not valid.\n" + inputs[3] + ": Stream read error.\n" + inputs[4] +
                               ": Can only modify an image if it contains a bitmap.\n" + inputs[5] +
                               ": Icon image is not valid.\n" + inputs[6] +
                               // The system's text alone, on the line that names the file.
                               ": " + SysErrorMessage(OutOfMemoryErrorCode()) + ".\n");

    // A report asked for in a file goes there whole, and nothing to standard output.
    const Outcome intoFile = RunCommand({"--check", "-o", Path("report.txt"), inputs[0], inputs[1]});
    EXPECT_EQ(intoFile.out, "");
    const std::vector<std::uint8_t> report = Read("report.txt");
    EXPECT_EQ(std::string(report.begin(), report.end()), inputs[0] + ": ok\n");

    // Without --check the pixels are never read, so the huge one passes.
    EXPECT_EQ(RunCommand({"--list", inputs[6]}).status, ExitStatus::Success);
    EXPECT_EQ(RunCommand({"--check", inputs[0]}).status, ExitStatus::Success);
}

// ---- The command line itself --------------------------------------------------------------

TEST_F(ExtractCommandTest, UsageErrorsGiveStatusTwoAShortUsageAndWriteNothing)
{
    const std::string picture = Put("a.bmp", EightBit(DistinctTable(256)));
    Put("dir/b.bmp", EightBit(DistinctTable(256)));
    Put("dir2/b.bmp", EightBit(DistinctTable(256)));
    const std::string folder = Path("dir");
    fs::create_directories(folder_ / "out");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-o", "-"},
        {"--bogus", picture},
        {"-x", picture},
        {"-f", "bmp", picture},
        {picture, "-o"},
        {"-f"},
        {"--list", "--merge", picture},
        {"--check", "--compare", picture},
        {"--json", picture},
        {"--merge", "--json", picture},
        {"--list", "-f", "act", picture},
        {picture, picture},                             // several inputs and no -o
        {folder},                                       // a folder is several inputs
        {"-o", "-", folder},                            // -o must be a folder then
        {"-o", Path("a.bmp"), picture, folder},         // not a file
        {"-o", Path("nowhere"), folder},                // an existing folder
        {"-o", Path("out"), folder, Path("dir2")},      // two inputs would write one file
        {"-o", Path("dir") + PathDelim + ".", folder},  // palettes among the pictures
        {"--stored", "--merge", picture},
        {"--stored", "--list", picture},
        {"--fail-on-diff", picture},
        {"--all-pairs", "--check", picture},
        {"--against-first", picture},
        {"--compare", "--all-pairs", "--against-first", picture},
        {"--output"},
        {"--help=yes"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const std::string& argument : arguments)
            shown += argument + " ";
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, ExitStatus::UsageError) << shown;
        EXPECT_EQ(outcome.out, "") << shown;
        EXPECT_EQ(outcome.err.rfind("palette-extract: ", 0), 0u) << shown << outcome.err;
        EXPECT_NE(outcome.err.find("\nUsage: palette-extract [OPTIONS] PATH...\nTry 'palette-extract --help'.\n"),
                  std::string::npos)
            << shown << outcome.err;
    }
    EXPECT_FALSE(fs::exists(folder_ / "dir/b.bmp.pal"));
    EXPECT_FALSE(fs::exists(folder_ / "a.bmp.pal"));
    EXPECT_TRUE(fs::is_empty(folder_ / "out"));
    // "--" ends the options, so a file may be named like one.
    EXPECT_EQ(RunCommand({"--check", "--", "--list"}).err,
              "--list: " + SysErrorMessage(SystemErrorCodes::FileNotFound) + ".\n");
}

TEST_F(ExtractCommandTest, OptionsTakeEveryFormOfTheUsualConventions)
{
    const std::string picture = Put("a.bmp", FourBit(DistinctTable(16)));
    const Outcome plain = RunCommand({"-f", "gpl", "-o", "-", picture});
    ASSERT_EQ(plain.status, ExitStatus::Success) << plain.err;
    ASSERT_EQ(plain.out.rfind("GIMP Palette\n", 0), 0u);
    const std::vector<std::vector<std::string>> forms = {
        {"--format=gpl", "--output=-", picture},
        {"-fgpl", "-o-", picture},
        {"--format", "GPL", "--output", "-", picture},
        {picture, "-f", "Gpl", "-o", "-"},   // options after the paths
        {"--form=gpl", "--out=-", picture},  // unambiguous abbreviations
    };
    for (const auto& arguments : forms) {
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, ExitStatus::Success) << arguments.front() << outcome.err;
        EXPECT_EQ(outcome.out, plain.out) << arguments.front();
    }
    EXPECT_EQ(RunCommand({"-h"}).out, PaletteExtractHelp);
    EXPECT_EQ(RunCommand({"-V"}).out, std::string("palette-extract ") + PALETTE_EXTRACT_VERSION + "\n");

    const Outcome unknown = RunCommand({"-f", "bmp", picture});
    EXPECT_EQ(unknown.status, ExitStatus::UsageError);
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')),
              "palette-extract: unknown format 'bmp'; the formats are rgbquad, rgb, act, jasc, gpl, riff, paintnet, "
              "hex, ase, aco, png");
}

TEST_F(ExtractCommandTest, HelpAndVersion)
{
    const Outcome help = RunCommand({"--help"});
    EXPECT_EQ(help.status, ExitStatus::Success);
    EXPECT_EQ(help.out, PaletteExtractHelp);
    EXPECT_EQ(help.out.rfind("Usage: palette-extract [OPTIONS] PATH...\n", 0), 0u);
    const Outcome version = RunCommand({"--version"});
    EXPECT_EQ(version.status, ExitStatus::Success);
    EXPECT_EQ(version.out, std::string("palette-extract ") + PALETTE_EXTRACT_VERSION + "\n");
    EXPECT_EQ(RunCommand({"--help", "--bogus"}).status, ExitStatus::UsageError);
}

TEST_F(ExtractCommandTest, FolderEntriesComeInTheFolderSearchOrderWithoutDotEntries)
{
    for (const char* name : {"k.bmp", "c.bmp", "x.bmp", "a.bmp", ".hidden.bmp"})
        Put(std::string("walk/") + name, FourBit(DistinctTable(16)));
    fs::create_directories(folder_ / "walk/sub");
    const Outcome outcome = RunCommand({"--check", Path("walk") + PathDelim});
    std::string expected;
    TSearchRec searchRec;
    ASSERT_EQ(FindFirst(Path("walk") + PathDelim + "*.*", faAnyFile, searchRec), 0);
    do {
        if (searchRec.Name != "." && searchRec.Name != ".." && searchRec.Name != "sub")
            expected += Path("walk") + PathDelim + searchRec.Name + ": ok\n";
    } while (FindNext(searchRec) == 0);
    EXPECT_EQ(outcome.out, expected);
    // The subfolder is an entry like any other, and the walk would stop at it.
    EXPECT_EQ(outcome.err, Path("walk") + PathDelim + "sub: Unknown picture file extension (.)\n");
}

}  // namespace

namespace {

// The names a list holds, each ended by a NUL byte as find -print0 writes them.
std::vector<std::uint8_t> NameList(const std::vector<std::string>& names)
{
    std::vector<std::uint8_t> bytes;
    for (const std::string& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    return bytes;
}

// --files0-from as GNU du and wc read it: the inputs named in a file, any
// bytes but NUL in a name; an empty name is reported and skipped, the rest
// read in the list's order.
TEST_F(ExtractCommandTest, FilesFromAListOfNamesEachEndedByANulByte)
{
    // Any byte but NUL, where the system's names take it.
#ifdef _WIN32
    const std::string first = Put("a b.bmp", FourBit(DistinctTable(16, 1)));
    const std::string second = Put("b-2.bmp", FourBit(DistinctTable(16, 2)));
#else
    const std::string first = Put("a b\nc.bmp", FourBit(DistinctTable(16, 1)));
    const std::string second = Put("\xc3\xbc-\xe7\x94\xbb.bmp", FourBit(DistinctTable(16, 2)));
#endif
    Put("tree/sub/d.bmp", FourBit(DistinctTable(16, 3)));
    const Outcome direct = RunCommand({"--list", "-r", first, second, Path("tree")});
    ASSERT_EQ(direct.status, ExitStatus::Success) << direct.err;

    Put("list", NameList({first, second, Path("tree")}));
    EXPECT_EQ(RunCommand({"--list", "-r", "--files0-from=" + Path("list")}), direct);
    // The last name may lack its NUL, as a list written by hand does.
    std::vector<std::uint8_t> unended = NameList({first, second, Path("tree")});
    unended.pop_back();
    Put("unended", unended);
    EXPECT_EQ(RunCommand({"--list", "-r", "--files0-from", Path("unended")}), direct);

    // Empty names, alone or in a run, are reported where they are and skipped.
    Put("gaps", NameList({"", first, "", "", "", second, Path("tree"), ""}));
    const Outcome gaps = RunCommand({"--list", "-r", "--files0-from=" + Path("gaps")});
    EXPECT_EQ(gaps.status, ExitStatus::FileFailed);
    EXPECT_EQ(gaps.out, direct.out);
    EXPECT_EQ(gaps.err, Path("gaps") + ":1: invalid zero-length file name\n" + Path("gaps") +
                            ":3 to 5: invalid zero-length file names\n" + Path("gaps") +
                            ":8: invalid zero-length file name\n");

    // An empty list names nothing to read.
    Put("empty", {});
    EXPECT_EQ(RunCommand({"--list", "--files0-from=" + Path("empty")}), (Outcome{ExitStatus::Success, "", ""}));
    // A list that cannot be read fails the run with the system's text, and nothing is read.
    const Outcome missing = RunCommand({"--list", "--files0-from=" + Path("absent")});
    EXPECT_EQ(missing.status, ExitStatus::FileFailed);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              Path("absent") + ": Cannot open file \"" + Path("absent") + "\". " + SysErrorMessage(ENOENT) + ".\n");
}

TEST_F(ExtractCommandTest, FilesFromTakesNoPathBesidesAndTheModesRulesHold)
{
    const std::string picture = Put("a.bmp", FourBit(DistinctTable(16, 1)));
    Put("list", NameList({picture}));
    Put("stdin", NameList({picture, "-"}));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--list", "--files0-from=" + Path("list"), picture},
         "a PATH does not go with --files0-from, which names the inputs: '" + picture + "'"},
        {{"--list", "--files0-from"}, "option --files0-from needs a value"},
        {{"--merge", "--files0-from=" + Path("stdin")},
         "--merge reads files as Load does: standard input (-) does not go with it"},
    };
    for (const auto& [arguments, message] : cases) {
        const Outcome outcome = RunCommand(arguments);
        EXPECT_EQ(outcome.status, ExitStatus::UsageError) << message;
        EXPECT_EQ(outcome.out, "") << message;
        EXPECT_EQ(outcome.err.rfind("palette-extract: " + message + "\n", 0), 0u) << outcome.err;
    }
    // One picture named in a list is one picture file: its palette goes where a PATH's would.
    fs::create_directory(folder_ / "out");
    EXPECT_EQ(RunCommand({"-f", "gpl", "-o", Path("out"), "--files0-from=" + Path("list")}).status,
              ExitStatus::Success);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "out" / "a.bmp.gpl"));
}

}  // namespace
