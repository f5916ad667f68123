#include "ExtractCommand.h"
#include "ExtractOptions.h"

#include "BitmapBytes.h"
#include "BitmapReader.h"
#include "Exceptions.h"
#include "PictureBytes.h"
#include "SysUtils.h"
#include "TemporaryFolder.h"
#include "WinTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace fs = std::filesystem;
using namespace bitmap_bytes;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome RunCommand(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const int status = RunPaletteExtract(arguments, out, err);
    return {status, out.str(), err.str()};
}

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
    std::snprintf(text, sizeof text, "%08x", picture_bytes::Crc32(bytes));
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

    TemporaryFolder folder_;
};

// ---- Extracting one table --------------------------------------------------------

TEST_F(ExtractCommandTest, OneBitmapGivesItsTableBesideItOrOnStandardOutput)
{
    const auto table = DistinctTable(256, 5);
    const std::string picture = Put("sprite.bmp", EightBit(table));

    const Outcome beside = RunCommand({picture});
    EXPECT_EQ(beside.status, ExitStatus::Success) << beside.err;
    EXPECT_EQ(Read("sprite.bmp.pal"), TableBytes(table));
    EXPECT_EQ(beside.out, "");

    const Outcome piped = RunCommand({"-o", "-", picture});
    EXPECT_EQ(piped.status, ExitStatus::Success);
    EXPECT_EQ(AsBytes(piped.out), TableBytes(table));

    const Outcome named = RunCommand({"-f", "jasc", "-o", Path("named.txt"), Put("small.bmp", FourBit(DistinctTable(16)))});
    EXPECT_EQ(named.status, ExitStatus::Success);
    const std::vector<std::uint8_t> written = Read("named.txt");
    const std::string jasc(written.begin(), written.end());
    EXPECT_EQ(jasc.substr(0, 18), "JASC-PAL\r\n0100\r\n16");

    RunCommand({"-f", "gpl", Put("other.bmp", FourBit(DistinctTable(16)))});
    EXPECT_TRUE(fs::exists(folder_ / "other.bmp.gpl"));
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

TEST_F(ExtractCommandTest, PicturesWithoutATableGiveAnEmptyOneAndIconsStopLikeTheWalk)
{
    const Outcome trueColour = RunCommand({"-f", "jasc", "-o", "-", Put("photo.bmp", TwentyFourBit())});
    EXPECT_EQ(trueColour.status, ExitStatus::Success);
    EXPECT_EQ(trueColour.out, "JASC-PAL\r\n0100\r\n0\r\n");

    const Outcome icon = RunCommand({"-o", "-", Put("app.ico", picture_bytes::BuildIconFile({{.image = picture_bytes::SolidIconDib(1, 2, 3)}}))});
    EXPECT_EQ(icon.status, ExitStatus::FileFailed);
    EXPECT_EQ(icon.out, "");
    EXPECT_EQ(icon.err, Path("app.ico") + ": Can only modify an image if it contains a bitmap.\n");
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
        Put("core.bmp", BuildBitmapFile({.width = 1, .height = 1, .bitCount = 1, .headerSize = 12,
                                         .colorTable = DistinctTable(2), .pixels = {0, 0, 0, 0}})),
        Put("rle.bmp", BuildBitmapFile({.width = 2, .height = 1, .compression = BitmapCompression::RunLength8, .colorTable = table,
                                        .pixels = {2, 1, 0, 1}})),
        Put("photo.bmp", TwentyFourBit()),
        Put("empty.bmp", {}),
        Put("app.ico", Bytes{0, 0}),  // not read past opening: only --check decodes icons
        Put("bad.bmp", Bytes{'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    };
    const Outcome outcome = RunCommand({"--list", folder, inputs[1], inputs[2], inputs[3], inputs[4], inputs[5], inputs[6]});
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.err, inputs[6] + ": Bitmap image is not valid.\n");
    EXPECT_EQ(outcome.out,
              inputs[0] + ": bitmap, 8 bpp, info header (40 bytes), BI_RGB, 256 entries, crc32 " + Digest(table) + "\n" +
                  inputs[1] + ": bitmap, 1 bpp, core header (12 bytes), BI_RGB, 2 entries, crc32 " +
                  Digest(WithoutFourthByte(DistinctTable(2))) + "\n" +
                  inputs[2] + ": bitmap, 8 bpp, info header (40 bytes), BI_RLE8, 0 entries, crc32 00000000\n" +
                  inputs[3] + ": bitmap, 24 bpp, info header (40 bytes), BI_RGB, 0 entries, crc32 00000000\n" +
                  inputs[4] + ": bitmap, empty file, 0 entries\n" +
                  inputs[5] + ": icon, no colour table\n");
}

// The digest runs eight bytes at a time with a tail: tables of every length
// up to past a few steps, of odd counts too, must give the plain CRC-32.
TEST_F(ExtractCommandTest, ListDigestIsTheCrcOfTheTableForEveryLength)
{
    for (int entries : {1, 2, 3, 5, 7, 9, 16, 100, 255}) {
        const auto table = DistinctTable(entries, std::uint8_t(entries));
        const std::string picture = Put("colours" + std::to_string(entries) + ".bmp", EightBit(table, std::uint32_t(entries)));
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
                           "  {\"name\": \"" + json(good) + "\", \"kind\": \"bitmap\", \"bitsPerPixel\": 4, \"header\": \"info\", "
                           "\"headerSize\": 40, \"compression\": \"BI_RGB\", \"entries\": 16, \"crc32\": \"" +
                               Digest(DistinctTable(16)) + "\"},\n"
                           "  {\"name\": \"" + json(bad) + "\", \"error\": \"Stream read error.\"},\n"
                           "  {\"name\": \"" + json(icon) + "\", \"kind\": \"icon\", \"entries\": 0, \"crc32\": \"00000000\"}\n"
                           "]\n");
    fs::create_directories(folder_ / "empty");
    EXPECT_EQ(RunCommand({"--list", "--json", Path("empty")}).out, "[]\n");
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
    std::snprintf(colour200, sizeof colour200, "#%02X%02X%02X", table[200].rgbRed, table[200].rgbGreen, table[200].rgbBlue);
    std::snprintf(reserved, sizeof reserved, "(reserved %02X %02X)", table[200].rgbReserved, changed[200].rgbReserved);
    EXPECT_EQ(outcome.out, "2 different tables:\n"
                           "  1: 256 entries, crc32 " + Digest(table) + ": " + first + " " + second + "\n"
                           "  2: 256 entries, crc32 " + Digest(changed) + ": " + odd + "\n" +
                           first + " and " + odd + ": 2 entries differ\n"
                           "    7: " + colour7 + " #112233\n"
                           "    200: " + colour200 + " " + colour200 + " " + reserved + "\n");
}

TEST_F(ExtractCommandTest, CompareShowsEntriesThatOnlyOneTableHas)
{
    const auto table = DistinctTable(16, 3);
    auto longer = DistinctTable(256, 3);
    std::copy(table.begin(), table.end(), longer.begin());
    longer[16] = {.rgbBlue = 3, .rgbGreen = 2, .rgbRed = 1};
    const Outcome outcome = RunCommand({"--compare", Put("a.bmp", FourBit(table)), Put("b.bmp", EightBit(longer))});
    EXPECT_NE(outcome.out.find(": 240 entries differ\n    16: none #010203\n    17: none #"), std::string::npos) << outcome.out;
    EXPECT_EQ(RunCommand({"--compare", Put("c.bmp", FourBit(table))}).out.substr(0, 9), "1 table:\n");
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
        Put("app.ico", picture_bytes::BuildIconFile({{.image = picture_bytes::SolidIconDib(1, 2, 3)}})),
        Put("broken.ico", Bytes{0, 0, 1, 0}),
        Put("huge.bmp", huge),
        Put("empty.bmp", {}),
    };
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const Outcome outcome = RunCommand(arguments);
    EXPECT_EQ(outcome.status, ExitStatus::FileFailed);
    EXPECT_EQ(outcome.out, inputs[0] + ": ok\n" + inputs[7] + ": ok\n");
    EXPECT_EQ(outcome.err, inputs[1] + ": Unknown picture file extension (.txt)\n" +
                               inputs[2] + ": Bitmap image is not valid.\n" +
                               inputs[3] + ": Stream read error.\n" +
                               inputs[4] + ": Can only modify an image if it contains a bitmap.\n" +
                               inputs[5] + ": Icon image is not valid.\n" +
                               inputs[6] + ": System Error.  Code: " + std::to_string(OutOfMemoryErrorCode()) + ".\n" +
                                   SysErrorMessage(OutOfMemoryErrorCode()) + ".\n");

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
        {"-f", "png", picture},
        {picture, "-o"},
        {"-f"},
        {"--list", "--merge", picture},
        {"--check", "--compare", picture},
        {"--json", picture},
        {"--merge", "--json", picture},
        {"--list", "-f", "act", picture},
        {picture, picture},                         // several inputs and no -o
        {folder},                                   // a folder is several inputs
        {"-o", "-", folder},                        // -o must be a folder then
        {"-o", Path("a.bmp"), picture, folder},     // not a file
        {"-o", Path("nowhere"), folder},            // an existing folder
        {"-o", Path("out"), folder, Path("dir2")},   // two inputs would write one file
        {"-o", Path("dir") + PathDelim + ".", folder},          // palettes among the pictures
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
                  std::string::npos) << shown << outcome.err;
    }
    EXPECT_FALSE(fs::exists(folder_ / "dir/b.bmp.pal"));
    EXPECT_FALSE(fs::exists(folder_ / "a.bmp.pal"));
    EXPECT_TRUE(fs::is_empty(folder_ / "out"));
    // "--" ends the options, so a file may be named like one.
    EXPECT_EQ(RunCommand({"--check", "--", "--list"}).err, "--list: Unknown picture file extension (.)\n");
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
