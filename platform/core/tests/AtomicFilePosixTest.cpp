#include "AtomicFileTest.h"
#include "TestNames.h"

#include "ChildProcess.h"
#include "PipeWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AtomicFileTests {
namespace {

// The user that files of someone else belong to, and that a test acts as
// when it needs to be someone other than root.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

struct stat StatusOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// Runs the write as user 65534 in a child process when the test runs as
// root, and here otherwise. Gives 0 on success, or the failure's message.
std::string WriteAsAnotherUser(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    auto write = [&]() -> std::string {
        try {
            WriteFileAtomically(target.string(), bytes);
            return {};
        } catch (const EFCreateError& error) {
            return error.Message;
        }
    };
    if (::geteuid() != 0)
        return write();
    const std::optional<std::string> failure = RunInChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(OtherGroup) != 0 || ::setuid(OtherUser) != 0)
            ::_exit(3);
        return write();
    });
    return failure ? *failure : "the child did not end normally";
}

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

// A link is followed to the file it names, which is created when it does not
// exist yet; the link itself stays.
struct LinkCase {
    const char* name;
    std::function<void(const fs::path& folder)> prepare;
    const char* link;     // what is written to, below the folder
    const char* written;  // the file that gets the bytes
};

class SymbolicLinkTest : public AtomicFileTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SymbolicLinkTest, WritesTheFileThatTheLinkNames)
{
    GetParam().prepare(folder_.Path());
    const fs::path link = folder_ / GetParam().link;
    WriteFileAtomically(link.string(), bytes_);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(folder_ / GetParam().written), bytes_);
    for (const std::string& name : Entries())
        EXPECT_FALSE(IsUnfinishedSaveName(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Links, SymbolicLinkTest,
    testing::Values(LinkCase{"ToAnExistingFile",
                             [](const fs::path& folder) {
                                 std::ofstream(folder / "real") << "old";
                                 fs::create_symlink(folder / "real", folder / "link");
                             },
                             "link", "real"},
                    LinkCase{"DanglingAndRelative",
                             [](const fs::path& folder) { fs::create_symlink("real", folder / "link"); }, "link",
                             "real"},
                    LinkCase{"DanglingAndAbsolute",
                             [](const fs::path& folder) { fs::create_symlink(folder / "real", folder / "link"); },
                             "link", "real"},
                    LinkCase{"DanglingIntoASubfolder",
                             [](const fs::path& folder) {
                                 fs::create_directory(folder / "sub");
                                 fs::create_symlink("sub/real", folder / "link");
                             },
                             "link", "sub/real"},
                    LinkCase{"RelativeToItsOwnFolder",
                             [](const fs::path& folder) {
                                 fs::create_directory(folder / "sub");
                                 fs::create_symlink("../real", folder / "sub" / "link");
                             },
                             "sub/link", "real"},
                    LinkCase{"AChainEndingNowhere",
                             [](const fs::path& folder) {
                                 fs::create_symlink("second", folder / "link");
                                 fs::create_symlink("real", folder / "second");
                             },
                             "link", "real"}),
    TestNames::CaseName);

TEST_F(AtomicFileTest, EveryHardLinkGetsTheNewBytes)
{
    Put(folder_ / "palette", std::vector<std::uint8_t>(5000, 0xEE));
    fs::create_hard_link(folder_ / "palette", folder_ / "other");
    const ino_t inode = StatusOf(folder_ / "palette").st_ino;
    WriteFileAtomically((folder_ / "palette").string(), bytes_);
    EXPECT_EQ(Contents(folder_ / "palette"), bytes_);
    EXPECT_EQ(Contents(folder_ / "other"), bytes_);
    EXPECT_EQ(StatusOf(folder_ / "other").st_ino, inode);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"other", "palette"}));
}

TEST_F(AtomicFileTest, RootReplacingAnotherUsersFileKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    const fs::path target = folder_ / "palette";
    Put(target, {9});
    ASSERT_EQ(::chown(target.c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);  // the set-group-ID bit, which a change of owner clears
    WriteFileAtomically(target.string(), bytes_);
    const struct stat status = StatusOf(target);
    EXPECT_EQ(status.st_uid, OtherUser);
    EXPECT_EQ(status.st_gid, OtherGroup);
    EXPECT_EQ(status.st_mode & 07777, 02640u);
    EXPECT_EQ(Contents(target), bytes_);
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

// Root's world-writable file in a folder that anyone may write: a new file
// of user 65534 could not be given to root, so the file is written in place.
TEST_F(AtomicFileTest, AFileWhoseOwnerTheWriterCannotGiveIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user";
    const fs::path target = folder_ / "palette";
    Put(target, std::vector<std::uint8_t>(5000, 0xEE));
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0777), 0);
    const ino_t inode = StatusOf(target).st_ino;
    EXPECT_EQ(WriteAsAnotherUser(target, bytes_), "");
    const struct stat status = StatusOf(target);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_ino, inode);
    EXPECT_EQ(Contents(target), bytes_);
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

// A world-writable file in a folder that the writer may not write.
TEST_F(AtomicFileTest, AWritableFileInAFolderClosedToNewFilesIsWrittenInPlace)
{
    const fs::path target = folder_ / "palette";
    Put(target, std::vector<std::uint8_t>(5000, 0xEE));
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0555), 0);
    const ino_t inode = StatusOf(target).st_ino;
    EXPECT_EQ(WriteAsAnotherUser(target, bytes_), "");
    EXPECT_EQ(Contents(target), bytes_);
    EXPECT_EQ(StatusOf(target).st_ino, inode);
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

// The same write in place on a file system with no byte left: the space is
// reserved before any old byte changes, so the old file stays whole.
TEST_F(AtomicFileTest, WritingInPlaceOnAFullDiskFailsBeforeAnyOldByteChanges)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a full file system needs root to mount a small tmpfs";
    const fs::path disk = folder_ / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0)
        GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(errno);
    std::vector<std::uint8_t> old(1024);
    for (std::size_t i = 0; i < old.size(); ++i)
        old[i] = std::uint8_t(i * 13 + 5);
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
    std::ofstream(disk / "palette", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
    ::chmod((disk / "palette").c_str(), 0666);
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::vector<char> block(4096);
        while (filler.write(block.data(), std::streamsize(block.size())))
            filler.flush();
    }
    const std::string failure = WriteAsAnotherUser(disk / "palette", std::vector<std::uint8_t>(64 << 10, 0x77));
    const std::vector<std::uint8_t> after = Contents(disk / "palette");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ::umount2(disk.c_str(), MNT_DETACH);

    EXPECT_EQ(failure, "Cannot create file \"" + (disk / "palette").string() + "\". " + SysErrorMessage(ENOSPC));
    EXPECT_EQ(after, old);
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "palette"}));
}

// A piece that the system refuses, here past a limit of the file's size,
// fails the writer there: the old bytes stay, no temporary file is left, and
// the spent writer's Commit puts nothing in place.
TEST_F(AtomicFileTest, APieceThatCannotBeWrittenLeavesTheOldFile)
{
    const fs::path target = folder_ / "report";
    const std::vector<std::uint8_t> old(1024, 0x11);
    Put(target, old);
    const std::optional<std::string> failure = RunInChild([&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {
            8192, 8192
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        AtomicFileWriter writer(target.string());
        try {
            for (int piece = 0; piece < 4; ++piece)
                writer.Append(std::vector<std::uint8_t>(4096, 0x22));
            return "every piece was written";
        } catch (const EFCreateError& error) {
            writer.Commit();
            return error.Message;
        }
    });
    EXPECT_EQ(failure, "Cannot create file \"" + target.string() + "\". " + SysErrorMessage(EFBIG));
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"report"});
}

// A leftover whose save still runs holds its lock, and is not taken for stale.
TEST_F(AtomicFileTest, ALeftoverThatASaveStillHoldsIsKept)
{
    const std::string name = UnfinishedSaveName(42);
    Put(folder_ / name, {1});
    const int holder = ::open((folder_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    WriteFileAtomically((folder_ / "palette").string(), bytes_);
    ::close(holder);
    EXPECT_EQ(Entries(), (std::vector<std::string>{name, "palette"}));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AtomicFileFailureTest,
    testing::Values(FailureCase{"MissingFolder", [](const fs::path& folder) { return folder / "missing" / "palette"; },
                                SysErrorMessage(ENOENT)},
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
                                SysErrorMessage(EISDIR)},
                    // Fails at once rather than waiting for a reader that never comes.
                    FailureCase{"PipeThatNobodyReads",
                                [](const fs::path& folder) {
                                    ::mkfifo((folder / "pipe").c_str(), 0600);
                                    ReadPipeIfStillBlockedAfter(folder / "pipe", std::chrono::seconds(10));
                                    return folder / "pipe";
                                },
                                SysErrorMessage(ENXIO)},
                    FailureCase{"LinkIntoAMissingFolder",
                                [](const fs::path& folder) {
                                    fs::create_symlink("missing/palette", folder / "link");
                                    return folder / "link";
                                },
                                SysErrorMessage(ENOENT)},
                    FailureCase{"LinksInALoop",
                                [](const fs::path& folder) {
                                    fs::create_symlink("second", folder / "link");
                                    fs::create_symlink("link", folder / "second");
                                    return folder / "link";
                                },
                                SysErrorMessage(ELOOP)}),
    TestNames::CaseName);

TEST_F(AtomicFileTest, UnwritableFolderIsReportedWhenNotRoot)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(WriteFileAtomically((folder_ / "palette").string(), bytes_), EFCreateError);
}

// A save killed by the system between the write and the rename, in a helper
// process that dies just before the call named. The old bytes stay; an
// unnamed file leaves nothing, and a name given for the rename goes at the
// next save into the folder.
struct KillCase {
    const char* name;
    const char* point;    // "naming" (linkat) or "rename"
    bool unnamedRefused;  // as on a file system without O_TMPFILE
    bool leavesALeftover;
};

class KilledSaveTest : public AtomicFileTest, public testing::WithParamInterface<KillCase> {};

bool UnnamedFilesWorkIn(const fs::path& folder)
{
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

TEST_P(KilledSaveTest, KeepsTheOldBytesAndNoLitterOutlivesTheNextSave)
{
    const KillCase& kill = GetParam();
    if (!kill.unnamedRefused && !UnnamedFilesWorkIn(folder_.Path()))
        GTEST_SKIP() << "the test folder's file system has no unnamed files";
    const fs::path target = folder_ / "palette";
    const std::vector<std::uint8_t> old(1024, 0x11);
    Put(target, old);

    const pid_t child = ::fork();
    if (child == 0) {
        ::execl(ATOMIC_FILE_KILL_HELPER, ATOMIC_FILE_KILL_HELPER, target.c_str(), kill.point,
                kill.unnamedRefused ? "named" : "unnamed", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    EXPECT_EQ(Contents(target), old);
    std::vector<std::string> left = Entries();
    ASSERT_EQ(left.size(), kill.leavesALeftover ? 2u : 1u);
    if (kill.leavesALeftover) {
        EXPECT_TRUE(IsUnfinishedSaveName(left[0])) << left[0];
    }

    WriteFileAtomically((folder_ / "second").string(), bytes_);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"palette", "second"}));
    EXPECT_EQ(Contents(target), old);
}

INSTANTIATE_TEST_SUITE_P(Points, KilledSaveTest,
                         testing::Values(KillCase{"UnnamedBeforeItHasAName", "naming", false, false},
                                         KillCase{"UnnamedInTheInstantOfItsName", "rename", false, true},
                                         KillCase{"NamedBeforeTheRename", "rename", true, true}),
                         TestNames::CaseName);

}  // namespace
}  // namespace AtomicFileTests
