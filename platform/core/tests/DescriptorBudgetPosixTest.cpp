// The one budget of descriptors: folders kept open within it and opened
// again by path when given back, and a batch's held files drawing on it too.
#include "DescriptorBudget.h"

#include "AtomicFile.h"
#include "ByteSource.h"
#include "Exceptions.h"
#include "SysUtils.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The descriptors that the process holds open now.
std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// stem followed by k, appended rather than inserted before: GCC 12 warns
// of an overlap in the inlined insert that "stem" + text makes.
std::string Numbered(const char* stem, int k)
{
    std::string name = stem;
    name += std::to_string(k);
    return name;
}

// The budget shrunk to room for spare descriptors, for as long as it lives.
class SmallBudget {
public:
    explicit SmallBudget(std::size_t spare) : reservation_(DescriptorBudget::Size() - DescriptorBudget::Taken() - spare)
    {
    }

private:
    DescriptorBudget::Reservation reservation_;
};

// folder/name's bytes, opened as an entry of an open folder.
std::vector<std::uint8_t> ReadEntry(const std::shared_ptr<const OpenFolder>& folder, const std::string& name)
{
    const FileSource file(JoinPath(folder->Path(), name), {folder, name, EntryKind::RegularFile});
    std::vector<std::uint8_t> bytes(16);
    bytes.resize(file.ReadAt(0, bytes));
    return bytes;
}

TEST(DescriptorBudget, FoldersKeptOpenStayWithinItAndAreOpenedAgainByPath)
{
    TemporaryFolder root;
    const std::size_t before = OpenDescriptors();
    const std::size_t takenBefore = DescriptorBudget::Taken();
    {
        const SmallBudget budget(8);
        std::vector<std::shared_ptr<const OpenFolder>> folders;
        for (int k = 0; k < 40; ++k) {
            const std::string name = Numbered("f", k);
            root.Write(name + "/p.bmp", {'B', 'M', std::uint8_t(k)});
            const std::string path = (root / name).string();
            folders.push_back(std::make_shared<const OpenFolder>(path, ::open(path.c_str(), O_RDONLY | O_DIRECTORY)));
        }
        EXPECT_LE(OpenDescriptors(), before + 8);
        // Each, the ones given back too, still opens its entries: in the
        // order of the walk and back again, as workers take them.
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < 40; ++k) {
                const int at = round == 0 ? k : 39 - k;
                EXPECT_EQ(ReadEntry(folders[at], "p.bmp"), (std::vector<std::uint8_t>{'B', 'M', std::uint8_t(at)}));
                EXPECT_LE(OpenDescriptors(), before + 8);
            }

        // A lent handle is not given back under its lease, however many others come.
        const OpenFolder::Lease lease = folders[0]->Lend();
        ASSERT_GE(lease.Handle(), 0);
        for (int k = 1; k < 40; ++k)
            ReadEntry(folders[k], "p.bmp");
        struct stat lent {
        }, named{};
        ASSERT_EQ(::fstat(int(lease.Handle()), &lent), 0);
        ASSERT_EQ(::stat(folders[0]->Path().c_str(), &named), 0);
        EXPECT_EQ(lent.st_ino, named.st_ino);

        // A folder given back and gone since gives no handle: its entries
        // are opened by path, and fail as such.
        std::filesystem::remove_all(root / "f5");
        EXPECT_EQ(folders[5]->Lend().Handle(), -1);
        EXPECT_THROW(ReadEntry(folders[5], "p.bmp"), EFOpenError);
    }
    EXPECT_EQ(DescriptorBudget::Taken(), takenBefore);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(DescriptorBudget, ABatchHoldsWhatTheBudgetGivesAndFoldersMakeRoomForIt)
{
    TemporaryFolder root;
    const std::size_t before = OpenDescriptors();
    const std::size_t takenBefore = DescriptorBudget::Taken();
    {
        const SmallBudget budget(10);
        // Folders that fill the budget first: the batch takes their room.
        std::vector<std::shared_ptr<const OpenFolder>> folders;
        for (int k = 0; k < 10; ++k) {
            const std::string path = (root / Numbered("in", k)).string();
            std::filesystem::create_directory(path);
            folders.push_back(std::make_shared<const OpenFolder>(path, ::open(path.c_str(), O_RDONLY | O_DIRECTORY)));
        }
        std::vector<std::string> failures;
        AtomicFileBatch batch([&](const std::exception& error) { failures.push_back(error.what()); });
        for (int k = 0; k < 60; ++k) {
            const std::filesystem::path folder = root / Numbered("out", k);
            std::filesystem::create_directory(folder);
            const std::uint8_t byte = std::uint8_t(k);
            batch.Write((folder / "p.pal").string(), std::span(&byte, 1));
            EXPECT_LE(OpenDescriptors(), before + 10) << k;
        }
        batch.Commit();
        EXPECT_EQ(failures, std::vector<std::string>());
        for (int k = 0; k < 60; ++k)
            EXPECT_EQ(TemporaryFolder::Read(root / Numbered("out", k) / "p.pal"),
                      std::vector<std::uint8_t>{std::uint8_t(k)});
    }
    EXPECT_EQ(DescriptorBudget::Taken(), takenBefore);
    EXPECT_EQ(OpenDescriptors(), before);
}

// With nothing to spare, nothing is kept open, and everything still works.
TEST(DescriptorBudget, WithNothingToSpareFilesAreOpenedByPathAndSavedOneByOne)
{
    TemporaryFolder root;
    const std::size_t before = OpenDescriptors();
    const SmallBudget budget(0);
    root.Write("f/p.bmp", {'B', 'M'});
    const std::string path = (root / "f").string();
    const auto folder = std::make_shared<const OpenFolder>(path, ::open(path.c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(folder->Lend().Handle(), -1);
    EXPECT_EQ(ReadEntry(folder, "p.bmp"), (std::vector<std::uint8_t>{'B', 'M'}));
    AtomicFileBatch batch([](const std::exception& error) { ADD_FAILURE() << error.what(); });
    for (int k = 0; k < 5; ++k) {
        const std::uint8_t byte = std::uint8_t(k);
        batch.Write((root / (Numbered("p", k) + ".pal")).string(), std::span(&byte, 1));
        // Saved at once: nothing held.
        EXPECT_EQ(TemporaryFolder::Read(root / (Numbered("p", k) + ".pal")), std::vector<std::uint8_t>{byte});
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
