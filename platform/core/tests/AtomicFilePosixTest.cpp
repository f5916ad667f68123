#include "AtomicFileTest.h"
#include "TestNames.h"

#include "AsAnotherUser.h"
#include "ChildProcess.h"
#include "PipeWatchdog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace AtomicFileTests {
namespace {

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

    EXPECT_EQ(failure, "Cannot replace file \"" + (disk / "palette").string() + "\". " + SysErrorMessage(ENOSPC));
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
        if (!LimitFileSize(8192))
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
    EXPECT_EQ(failure, "Cannot replace file \"" + target.string() + "\". " + SysErrorMessage(EFBIG));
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
                                SysErrorMessage(EACCES), "Cannot replace file"},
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
                                SysErrorMessage(ENXIO), "Cannot write file"},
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
    // As root, run as another user: root writes into any folder.
    if (RanAsAnotherUser())
        return;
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

// A pipe whose reader leaves in the middle of a save: the save fails with
// the system's reason instead of the process dying by SIGPIPE.
TEST_F(AtomicFileTest, APipeWhoseReaderLeftFailsTheSaveWithItsReason)
{
    const fs::path pipe = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::optional<std::string> failure = RunInChild([&]() -> std::string {
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        AtomicFileWriter writer(pipe.string());
        writer.Append(bytes_);
        ::close(reader);
        try {
            writer.Append(bytes_);
            writer.Commit();
            return "written";
        } catch (const EFCreateError& error) {
            return error.Message;
        }
    });
    EXPECT_EQ(failure, "Cannot write file \"" + pipe.string() + "\". " + SysErrorMessage(EPIPE));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// The helper's save of 1024 bytes with a fault injected at point; gives how
// it ended and what it printed.
struct HelperRun {
    int status = -1;
    std::string printed;
};

HelperRun RunHelper(const fs::path& target, const char* point, const std::string& marker = {},
                    const char* mode = "unnamed")
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::execl(ATOMIC_FILE_KILL_HELPER, ATOMIC_FILE_KILL_HELPER, target.c_str(), point, mode,
                marker.empty() ? static_cast<char*>(nullptr) : marker.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(channel[1]);
    HelperRun run;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        run.printed.append(buffer, std::size_t(got));
    ::close(channel[0]);
    ::waitpid(child, &run.status, 0);
    return run;
}

// A rename that the folder's flush does not make last can be undone by a
// power cut: the save that cannot flush its folder has failed, and says so,
// and says too that the new bytes have taken the name, for a new file and a
// replaced one alike.
std::string NotFlushedMessage(const fs::path& target)
{
    return "The new file is in place as \"" + target.string() +
           "\", but its folder could not be flushed to the disk, so it may not survive a power cut. " +
           SysErrorMessage(EIO);
}

const std::vector<std::uint8_t> HelperBytes(1024, 0x5A);  // what the helper writes

TEST_F(AtomicFileTest, AFolderThatCannotBeFlushedFailsTheSaveWithTheNewFileInPlace)
{
    for (const char* name : {"new", "replaced"}) {
        const fs::path target = folder_ / name;
        if (std::string(name) == "replaced")
            Put(target, std::vector<std::uint8_t>(10, 0x11));
        const HelperRun run = RunHelper(target, "folder-flush");
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 1);
        EXPECT_EQ(run.printed, NotFlushedMessage(target));
        EXPECT_EQ(Contents(target), HelperBytes) << name;
    }
}

// The same in a batch: every file renamed into the folder is a failed save,
// each in place.
TEST_F(AtomicFileTest, AFolderThatCannotBeFlushedFailsEveryFileOfABatch)
{
    const fs::path target = folder_ / "palette";
    Put(folder_ / "palette.2", std::vector<std::uint8_t>(10, 0x11));
    const HelperRun run = RunHelper(target, "folder-flush", {}, "batch");
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    std::string expected;
    for (const char* suffix : {".1", ".2"}) {
        expected += NotFlushedMessage(target.string() + suffix) + "\n";
        EXPECT_EQ(Contents(target.string() + suffix), HelperBytes) << suffix;
    }
    EXPECT_EQ(run.printed, expected);
}

// A file written in place that grows keeps its old size until the write
// extends it, so a save that dies before its first write leaves the old
// bytes alone, not followed by zeros up to the new size.
TEST_F(AtomicFileTest, AFileWrittenInPlaceDoesNotGrowBeforeItsWrite)
{
    const fs::path target = folder_ / "palette";
    const std::vector<std::uint8_t> old(100, 0x11);
    Put(target, old);
    fs::create_hard_link(target, folder_ / "other");
    const HelperRun run = RunHelper(target, "write");
    ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL) << "status " << run.status;
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"other", "palette"}));
}

// Whoever owns a folder on the path may swap a folder below it for a link
// while a save streams: the save still ends in the folder it began in, and
// the folder the link leads to is not touched.
TEST_F(AtomicFileTest, AFolderSwappedForALinkDuringTheSaveDoesNotRedirectIt)
{
    fs::create_directories(folder_ / "evil" / "sub");
    fs::create_directory(folder_ / "victim");
    std::ofstream(folder_ / "victim" / "out", std::ios::binary) << "victim's";
    AtomicFileWriter writer((folder_ / "evil" / "sub" / "out").string());
    writer.Append(bytes_);
    fs::rename(folder_ / "evil" / "sub", folder_ / "evil" / "began");
    fs::create_directory_symlink("../victim", folder_ / "evil" / "sub");
    writer.Commit();
    EXPECT_EQ(Contents(folder_ / "victim" / "out"),
              (std::vector<std::uint8_t>{'v', 'i', 'c', 't', 'i', 'm', '\'', 's'}));
    EXPECT_EQ(Contents(folder_ / "evil" / "began" / "out"), bytes_);
    std::vector<std::string> victims;
    for (const auto& entry : fs::directory_iterator(folder_ / "victim"))
        victims.push_back(entry.path().filename().string());
    EXPECT_EQ(victims, std::vector<std::string>{"out"});
}

// A folder whose path leaves no room for the temporary file's name beside
// a path of PATH_MAX: the save works in the folder, not through its path.
TEST_F(AtomicFileTest, AFolderJustShortOfTheLongestPathIsWritten)
{
    fs::path folder = folder_.Path();
    while (folder.string().size() + 201 < PATH_MAX - 20)
        folder /= std::string(200, 'd');
    folder /= std::string(PATH_MAX - 20 - folder.string().size() - 1, 'e');
    fs::create_directories(folder);
    const fs::path target = folder / "palette.pal";
    ASSERT_LT(target.string().size(), std::size_t(PATH_MAX));
    ASSERT_GT(folder.string().size(), std::size_t(PATH_MAX) - UnfinishedSaveName(0).size());
    WriteFileAtomically(target.string(), bytes_);
    EXPECT_EQ(Contents(target), bytes_);
    Put(target, std::vector<std::uint8_t>(3000, 0xEE));
    WriteFileAtomically(target.string(), bytes_);
    EXPECT_EQ(Contents(target), bytes_);
}

// The flags that chattr sets, for the tests of an append-only folder and an
// immutable file; false where the file system or the user may not.
bool SetInodeFlags(const fs::path& path, int add, int remove = 0)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    const bool set = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags = (flags | add) & ~remove, ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(descriptor);
    return set;
}

// The system's own reason reaches the message, not one read into it: a
// read-only file system and an immutable file are not a refused permission.
TEST_F(AtomicFileTest, TheSystemsOwnReasonIsReported)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system and making a file immutable need root";
    const fs::path immutable = folder_ / "immutable";
    Put(immutable, {1, 2});
    if (!SetInodeFlags(immutable, FS_IMMUTABLE_FL))
        GTEST_SKIP() << "the test folder's file system has no immutable files: " << std::strerror(errno);
    const std::string immutableFailure = WriteAsAnotherUser(immutable, bytes_);
    SetInodeFlags(immutable, 0, FS_IMMUTABLE_FL);
    EXPECT_EQ(immutableFailure.substr(0, 20), "Cannot replace file ");
    EXPECT_NE(immutableFailure.find(SysErrorMessage(EPERM)), std::string::npos) << immutableFailure;

    const fs::path disk = folder_ / "disk";
    fs::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k,mode=0777") != 0)
        GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(errno);
    std::ofstream(disk / "palette") << "old";
    ::chmod((disk / "palette").c_str(), 0666);
    ::chmod(folder_.Path().c_str(), 0755);
    const bool readOnly = ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    const std::string failure = readOnly ? WriteAsAnotherUser(disk / "palette", bytes_) : "";
    ::umount2(disk.c_str(), MNT_DETACH);
    ASSERT_TRUE(readOnly) << "the tmpfs could not be made read-only";
    EXPECT_NE(failure.find(SysErrorMessage(EROFS)), std::string::npos) << failure;
}

// Writers at once to a hard-linked file, which is written in place: one
// that comes while another writes waits for it, so the last wins whole
// instead of the two mixing (here the second's bytes padded to the first's
// length with zeros).
TEST_F(AtomicFileTest, WritersAtOnceToAHardLinkedFileLeaveOneWholeVersion)
{
    const fs::path target = folder_ / "palette";
    Put(target, {9});
    fs::create_hard_link(target, folder_ / "other");
    const fs::path marker = folder_.Path().parent_path() / (folder_.Path().filename().string() + ".writing");
    HelperRun first;
    std::thread helper([&] { first = RunHelper(target, "pause", marker.string()); });
    for (int wait = 0; wait < 1000 && !fs::exists(marker); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool paused = fs::exists(marker);
    if (paused)
        WriteFileAtomically(target.string(), bytes_);
    helper.join();
    fs::remove(marker);
    ASSERT_TRUE(paused) << "the first writer never reached its pause";
    EXPECT_EQ(first.status, 0) << first.printed;
    EXPECT_EQ(Contents(target), bytes_);
    EXPECT_EQ(Contents(folder_ / "other"), bytes_);
}

// The access list (with an entry for user 65534, which widens the mask to
// rw-) and an extended attribute of the user's own stay with the file a save
// replaces, and the group's own entry stays r--.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsAccessListAndExtendedAttributes)
{
    const fs::path target = folder_ / "palette";
    Put(target, {9});
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // The kernel's form of an access list: a version, then entries of a tag,
    // the permissions and the user or group they are for.
    std::vector<std::uint8_t> list = {2, 0, 0, 0};  // version 2, little-endian
    auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        for (int byte = 0; byte < 2; ++byte)
            list.push_back(std::uint8_t(tag >> (8 * byte)));
        for (int byte = 0; byte < 2; ++byte)
            list.push_back(std::uint8_t(permissions >> (8 * byte)));
        for (int byte = 0; byte < 4; ++byte)
            list.push_back(std::uint8_t(id >> (8 * byte)));
    };
    constexpr std::uint32_t NoId = 0xFFFFFFFF;
    entry(0x01, 6, NoId);       // the owner: rw-
    entry(0x02, 6, OtherUser);  // user 65534: rw-
    entry(0x04, 4, NoId);       // the owning group: r--
    entry(0x10, 6, NoId);       // the mask: rw-
    entry(0x20, 4, NoId);       // others: r--
    if (::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0 ||
        ::setxattr(target.c_str(), "user.x", "1", 1, 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no access lists or user attributes: "
                     << std::strerror(errno);
    auto attribute = [&](const char* name) {
        std::vector<std::uint8_t> value(256);
        const ssize_t size = ::getxattr(target.c_str(), name, value.data(), value.size());
        value.resize(std::size_t(std::max<ssize_t>(size, 0)));
        return value;
    };
    const std::vector<std::uint8_t> listBefore = attribute("system.posix_acl_access");
    const mode_t modeBefore = StatusOf(target).st_mode;
    WriteFileAtomically(target.string(), bytes_);
    EXPECT_EQ(Contents(target), bytes_);
    EXPECT_EQ(attribute("system.posix_acl_access"), listBefore);
    EXPECT_EQ(attribute("user.x"), std::vector<std::uint8_t>{'1'});
    EXPECT_EQ(StatusOf(target).st_mode, modeBefore);
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

// A folder whose names can be added but never removed (chattr +a): a new
// file is created there and an old one written, and no leftover that
// nothing could delete is made.
TEST_F(AtomicFileTest, AnAppendOnlyFolderTakesNewAndReplacedFilesWithoutLeftovers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder append-only";
    const fs::path folder = folder_ / "append-only";
    fs::create_directory(folder);
    std::ofstream(folder / "old", std::ios::binary) << std::string(3000, 'o');
    if (!SetInodeFlags(folder, FS_APPEND_FL))
        GTEST_SKIP() << "the test folder's file system has no append-only folders: " << std::strerror(errno);
    std::string failures;
    for (const char* name : {"new", "old"})
        try {
            WriteFileAtomically((folder / name).string(), bytes_);
        } catch (const EFCreateError& error) {
            failures += error.Message + "\n";
        }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::uint8_t> created =
        fs::exists(folder / "new") ? Contents(folder / "new") : std::vector<std::uint8_t>{};
    const std::vector<std::uint8_t> replaced = Contents(folder / "old");
    SetInodeFlags(folder, 0, FS_APPEND_FL);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(names, (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(created, bytes_);
    EXPECT_EQ(replaced, bytes_);
}

// A new file in an append-only folder is created under its own name, which
// lasts through a power cut only once the folder is flushed: a folder that
// cannot be flushed fails that save too.
TEST_F(AtomicFileTest, AnAppendOnlyFolderIsFlushedForANewFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder append-only";
    const fs::path folder = folder_ / "append-only";
    fs::create_directory(folder);
    if (!SetInodeFlags(folder, FS_APPEND_FL))
        GTEST_SKIP() << "the test folder's file system has no append-only folders: " << std::strerror(errno);
    const HelperRun run = RunHelper(folder / "new", "folder-flush");
    const std::vector<std::uint8_t> created =
        fs::exists(folder / "new") ? Contents(folder / "new") : std::vector<std::uint8_t>{};
    SetInodeFlags(folder, 0, FS_APPEND_FL);
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.printed, NotFlushedMessage(folder / "new"));
    EXPECT_EQ(created, HelperBytes);
}

}  // namespace
}  // namespace AtomicFileTests
