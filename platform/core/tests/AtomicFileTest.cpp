#include "AtomicFileTest.h"

namespace AtomicFileTests {
namespace {

TEST_F(AtomicFileTest, CreatesAFileOfExactlyTheBytes)
{
    WriteFileAtomically((folder_ / "palette").string(), bytes_);
    EXPECT_EQ(Contents(folder_ / "palette"), bytes_);
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

TEST_F(AtomicFileTest, ReplacesALongerFileWhole)
{
    Put(folder_ / "palette.pal", std::vector<std::uint8_t>(5000, 0xEE));
    WriteFileAtomically((folder_ / "palette.pal").string(), bytes_);
    EXPECT_EQ(Contents(folder_ / "palette.pal"), bytes_);
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette.pal"});
}

// What a killed save leaves goes at the next save into the folder; a user's
// own files stay, even those of nearly the same name.
TEST_F(AtomicFileTest, TheNextSaveDeletesTheLeftoversOfKilledSaves)
{
    Put(folder_ / UnfinishedSaveName(0x0123456789abcdef), std::vector<std::uint8_t>(1024, 7));
    const std::vector<std::string> kept = {".palette-viewer-3141592653.tmp", ".palette-viewer-notes.tmp",
                                           ".palette-viewer-unfinished-save-.tmp", "notes.tmp"};
    for (const std::string& name : kept)
        Put(folder_ / name, {1});
    WriteFileAtomically((folder_ / "palette").string(), bytes_);
    std::vector<std::string> expected = kept;
    expected.push_back("palette");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

// Content in pieces: the target keeps its old bytes until Commit, then has
// exactly the pieces; a writer dropped before Commit leaves the old bytes and
// no temporary file. A hard-linked file is written in place instead, so both
// its names get the pieces.
struct PiecesCase {
    const char* name;
    bool exists;
    bool hardLinked;
};

class AtomicFileWriterTest : public AtomicFileTest, public testing::WithParamInterface<PiecesCase> {};

TEST_P(AtomicFileWriterTest, TheTargetChangesAtCommitAloneAndWhole)
{
    const fs::path target = folder_ / "report";
    const std::vector<std::uint8_t> old(3000, 0xEE);
    if (GetParam().exists)
        Put(target, old);
    if (GetParam().hardLinked)
        fs::create_hard_link(target, folder_ / "second name");
    const std::vector<std::string> before = Entries();
    const auto unchanged = [&] { return GetParam().exists ? Contents(target) == old : !fs::exists(target); };
    {
        AtomicFileWriter dropped(target.string());
        dropped.Append(std::vector<std::uint8_t>(100000, 0x01));
    }
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(Entries(), before);

    AtomicFileWriter writer(target.string());
    std::vector<std::uint8_t> whole;
    for (int piece = 0; piece < 3; ++piece) {
        const std::vector<std::uint8_t> bytes(40000 + piece, std::uint8_t(piece + 1));
        writer.Append(bytes);
        whole.insert(whole.end(), bytes.begin(), bytes.end());
        EXPECT_TRUE(unchanged()) << "after piece " << piece;
    }
    writer.Commit();
    EXPECT_EQ(Contents(target), whole);
    if (GetParam().hardLinked) {
        EXPECT_EQ(Contents(folder_ / "second name"), whole);
    }
    std::vector<std::string> after = before;
    if (!GetParam().exists)
        after.push_back("report");
    EXPECT_EQ(Entries(), after);
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileWriterTest,
                         testing::Values(PiecesCase{"NewFile", false, false}, PiecesCase{"ExistingFile", true, false},
                                         PiecesCase{"HardLinkedFile", true, true}),
                         TestNames::CaseName);

// A batch: new files appear and old ones change at Commit alone, except a
// hard-linked file, which is written in place at once as a single save is;
// one that appears between the write and the Commit is replaced; a batch
// dropped before its Commit changes nothing and leaves nothing.
TEST_F(AtomicFileTest, ABatchPutsItsFilesInPlaceAtCommit)
{
    const std::vector<std::uint8_t> old(3000, 0xEE);
    Put(folder_ / "old", old);
    Put(folder_ / "linked", old);
    fs::create_hard_link(folder_ / "linked", folder_ / "second name");
    {
        AtomicFileBatch dropped([](const std::exception& error) { ADD_FAILURE() << error.what(); });
        for (const char* name : {"new", "old"})
            dropped.Write((folder_ / name).string(), bytes_);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"linked", "old", "second name"}));
    EXPECT_EQ(Contents(folder_ / "old"), old);

    AtomicFileBatch batch([](const std::exception& error) { ADD_FAILURE() << error.what(); });
    for (const char* name : {"new", "appearing", "old", "linked"})
        batch.Write((folder_ / name).string(), bytes_);
    Put(folder_ / "appearing", old);
    // Where the system has no unnamed files, the new files' temporaries are there meanwhile.
    std::vector<std::string> targets = Entries();
    std::erase_if(targets, IsUnfinishedSaveName);
    EXPECT_EQ(targets, (std::vector<std::string>{"appearing", "linked", "old", "second name"}));
    EXPECT_EQ(Contents(folder_ / "old"), old);
    EXPECT_EQ(Contents(folder_ / "second name"), bytes_);
    batch.Commit();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"appearing", "linked", "new", "old", "second name"}));
    for (const char* name : {"new", "appearing", "old", "linked"})
        EXPECT_EQ(Contents(folder_ / name), bytes_) << name;
}

TEST_F(AtomicFileTest, ABatchRaisesAtOnceForAFileThatCannotBeCreated)
{
    AtomicFileBatch batch([](const std::exception& error) { ADD_FAILURE() << error.what(); });
    const fs::path target = folder_ / "missing" / "palette";
    EXPECT_THROW(batch.Write(target.string(), bytes_), EFCreateError);
    batch.Write((folder_ / "palette").string(), bytes_);
    batch.Commit();
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

TEST(UnfinishedSaveNameTest, SaysWhatItIsAndIsRecognised)
{
    EXPECT_EQ(UnfinishedSaveName(0xab), ".palette-viewer-unfinished-save-00000000000000ab.tmp");
    EXPECT_TRUE(IsUnfinishedSaveName(UnfinishedSaveName(~std::uint64_t{0})));
    EXPECT_FALSE(IsUnfinishedSaveName(".palette-viewer-42.tmp"));
    for (const char* name : {"palette-viewer-42.tmp", ".palette-viewer-42.tmp.bmp", ".palette-viewer-4x2.tmp",
                             ".palette-viewer-unfinished-save-xyz.tmp", ".palette-viewer-.tmp"})
        EXPECT_FALSE(IsUnfinishedSaveName(name)) << name;
}

}  // namespace

// Outside the unnamed namespace: each system instantiates it in a file of its own.
TEST_P(AtomicFileFailureTest, RaisesAndChangesNothing)
{
    const fs::path target = GetParam().prepare(folder_.Path());
    const std::vector<std::string> before = Entries();
    std::error_code unreachable;  // a loop of links has no file at its end
    const bool regular = fs::is_regular_file(target, unreachable);
    const std::vector<std::uint8_t> old = regular ? Contents(target) : std::vector<std::uint8_t>{};
    try {
        WriteFileAtomically(target.string(), bytes_);
        FAIL() << "write succeeded";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message, GetParam().doing + " \"" + target.string() + "\". " + GetParam().reason);
    }
    EXPECT_EQ(Entries(), before);
    if (regular) {
        EXPECT_EQ(Contents(target), old);
    }
}

}  // namespace AtomicFileTests
