#include "AtomicFileTest.h"
#include "TestNames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

namespace atomic_file_test {
namespace {

TEST_F(AtomicFileTest, KeepsTheModeOfTheFileItReplaces)
{
    Put(folder_ / "palette", {9});
    fs::permissions(folder_ / "palette", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically((folder_ / "palette").string(), bytes_);
    EXPECT_EQ(fs::status(folder_ / "palette").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, APipeIsWrittenIntoAndStaysAPipe)
{
    // A pipe of the test's own stands for /dev/null and the like: a
    // regression replaces only it.
    const fs::path pipe = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteFileAtomically(pipe.string(), bytes_);
    EXPECT_TRUE(fs::is_fifo(pipe));
    std::vector<std::uint8_t> received(16);
    received.resize(std::max<ssize_t>(0, ::read(reader, received.data(), received.size())));
    ::close(reader);
    EXPECT_EQ(received, bytes_);
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink)
{
    Put(folder_ / "real", {9});
    fs::create_symlink(folder_ / "real", folder_ / "link");
    WriteFileAtomically((folder_ / "link").string(), bytes_);
    EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
    EXPECT_EQ(Contents(folder_ / "real"), bytes_);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AtomicFileFailureTest,
    testing::Values(
        FailureCase{"MissingFolder", [](const fs::path& folder) { return folder / "missing" / "palette"; }, SysErrorMessage(ENOENT)},
        FailureCase{"ReadOnlyFile",
                    [](const fs::path& folder) {
                        std::ofstream(folder / "locked") << "old content";
                        fs::permissions(folder / "locked", fs::perms::owner_read);
                        return folder / "locked";
                    },
                    SysErrorMessage(EACCES)},
        FailureCase{"Folder",
                    [](const fs::path& folder) {
                        fs::create_directory(folder / "sub");
                        return folder / "sub";
                    },
                    SysErrorMessage(EISDIR)}),
    test_names::CaseName);

TEST_F(AtomicFileTest, UnwritableFolderIsReportedWhenNotRoot)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(WriteFileAtomically((folder_ / "palette").string(), bytes_), EFCreateError);
}

}  // namespace
}  // namespace atomic_file_test
