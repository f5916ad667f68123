#include "AtomicFileSystem.h"
#include "AtomicFileTest.h"
#include "TestNames.h"

#include <atomic>
#include <fstream>
#include <thread>
#include <windows.h>

namespace AtomicFileTests {
namespace {

std::string SystemText(DWORD code)
{
    return SysErrorMessage(static_cast<int>(code));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AtomicFileFailureTest,
    testing::Values(FailureCase{"MissingFolder", [](const fs::path& folder) { return folder / "missing" / "palette"; },
                                SystemText(ERROR_PATH_NOT_FOUND)},
                    FailureCase{"ReadOnlyFile",
                                [](const fs::path& folder) {
                                    std::ofstream(folder / "locked") << "old content";
                                    SetFileAttributesA((folder / "locked").string().c_str(), FILE_ATTRIBUTE_READONLY);
                                    return folder / "locked";
                                },
                                SystemText(ERROR_ACCESS_DENIED), "Cannot replace file"},
                    FailureCase{"Folder",
                                [](const fs::path& folder) {
                                    fs::create_directory(folder / "sub");
                                    return folder / "sub";
                                },
                                SystemText(ERROR_ACCESS_DENIED)}),
    TestNames::CaseName);

TEST_F(AtomicFileTest, KeepsTheHiddenMarkOfTheFileItReplaces)
{
    Put(folder_ / "palette", {9});
    const std::string target = (folder_ / "palette").string();
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN);
    WriteFileAtomically(target, bytes_);
    EXPECT_EQ(Contents(folder_ / "palette"), bytes_);
    EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(AtomicFileTest, AFileThatAnotherProgramHoldsOpenIsNotReplaced)
{
    Put(folder_ / "palette", {9});
    const std::string target = (folder_ / "palette").string();
    // Opened as a program that shares nothing would open it.
    const HANDLE holder =
        CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_THROW(WriteFileAtomically(target, bytes_), EFCreateError);
    CloseHandle(holder);
    EXPECT_EQ(Contents(folder_ / "palette"), std::vector<std::uint8_t>{9});
    EXPECT_EQ(Entries(), std::vector<std::string>{"palette"});
}

TEST_F(AtomicFileTest, EveryHardLinkGetsTheNewBytes)
{
    Put(folder_ / "palette", std::vector<std::uint8_t>(5000, 0xEE));
    const std::string target = (folder_ / "palette").string();
    ASSERT_TRUE(CreateHardLinkA((folder_ / "other").string().c_str(), target.c_str(), nullptr));
    WriteFileAtomically(target, bytes_);
    EXPECT_EQ(Contents(folder_ / "palette"), bytes_);
    EXPECT_EQ(Contents(folder_ / "other"), bytes_);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"other", "palette"}));
}

// A hard-linked file that grows is written in place. What a crash right
// after its reservation would leave: the old bytes, then nothing or the new
// bytes where they belong, never zeros. The whole save then gives both names
// the new bytes.
TEST_F(AtomicFileTest, AFileGrownInPlaceHoldsNoZerosAfterItsReservation)
{
    const std::vector<std::uint8_t> old(100, 0x11);
    Put(folder_ / "palette", old);
    const std::string target = (folder_ / "palette").string();
    ASSERT_TRUE(CreateHardLinkA((folder_ / "other").string().c_str(), target.c_str(), nullptr));
    const std::vector<std::uint8_t> grown(300, 0x5A);
    {
        using namespace AtomicFileSystem;
        const Handle file = OpenInPlace(LookAt(target, nullptr));
        Reserve(file, grown);
    }
    const std::vector<std::uint8_t> left = Contents(folder_ / "palette");
    ASSERT_GE(left.size(), old.size());
    EXPECT_TRUE(std::equal(old.begin(), old.end(), left.begin()));
    EXPECT_TRUE(
        std::equal(left.begin() + std::ptrdiff_t(old.size()), left.end(), grown.begin() + std::ptrdiff_t(old.size())))
        << "zeros past the old bytes";
    WriteFileAtomically(target, grown);
    EXPECT_EQ(Contents(folder_ / "palette"), grown);
    EXPECT_EQ(Contents(folder_ / "other"), grown);
}

// Saves at once to a hard-linked file, which is written in place: one that
// comes while another holds the file's lock waits for it, then writes whole.
TEST_F(AtomicFileTest, ASaveInPlaceWaitsForTheLockOfAnother)
{
    Put(folder_ / "palette", std::vector<std::uint8_t>(5000, 0xEE));
    const std::string target = (folder_ / "palette").string();
    ASSERT_TRUE(CreateHardLinkA((folder_ / "other").string().c_str(), target.c_str(), nullptr));
    // As the other save holds it: open for writing, all of it locked.
    const HANDLE holder = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    ASSERT_TRUE(LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
    std::atomic<bool> done = false;
    std::string failure;
    std::thread saver([&] {
        try {
            WriteFileAtomically(target, bytes_);
        } catch (const EFCreateError& error) {
            failure = error.Message;
        }
        done = true;
    });
    Sleep(300);
    const bool waited = !done;
    CloseHandle(holder);
    saver.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Contents(folder_ / "palette"), bytes_);
    EXPECT_EQ(Contents(folder_ / "other"), bytes_);
}

// A leftover whose save still runs is held open without sharing, and is
// not taken for stale.
TEST_F(AtomicFileTest, ALeftoverThatASaveStillHoldsIsKept)
{
    const std::string name = UnfinishedSaveName(42);
    Put(folder_ / name, {1});
    const HANDLE holder = CreateFileA((folder_ / name).string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    WriteFileAtomically((folder_ / "palette").string(), bytes_);
    CloseHandle(holder);
    EXPECT_EQ(Entries(), (std::vector<std::string>{name, "palette"}));
}

TEST_F(AtomicFileTest, TheNullDeviceIsWrittenIntoAndNoFileAppears)
{
    EXPECT_NO_THROW(WriteFileAtomically("NUL", bytes_));
    EXPECT_NO_THROW(WriteFileAtomically((folder_ / "NUL").string(), bytes_));  // NUL in any folder
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace AtomicFileTests
