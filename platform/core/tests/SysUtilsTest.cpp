#include "SysUtils.h"

#include "SystemErrorCodes.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ExtractFileExtension, TakesTheTextAfterTheLastDotOfTheName)
{
    const std::string d(1, PathDelim);
    EXPECT_EQ(ExtractFileExtension("a" + d + "b.c" + d + "d.bmp"), "bmp");
    EXPECT_EQ(ExtractFileExtension("a" + d + "b.c" + d + "d"), "");
    EXPECT_EQ(ExtractFileExtension("a" + d + ".hidden"), "hidden");
    EXPECT_EQ(ExtractFileExtension("a" + d + "name."), "");
}

TEST(ExtractFileName, IsTheLastNameOfThePathAFoldersToo)
{
    const std::string d(1, PathDelim);
    const std::pair<std::string, std::string> cases[] = {
        {"a" + d + "b.c" + d + "d.bmp", "d.bmp"},
        {"d.bmp", "d.bmp"},
        {"art" + d + d, "art"},  // a folder named with separators after it
        {d, ""},                 // the root has no name
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ExtractFileName(path), name) << path;
}

TEST(JoinPath, PutsOneSeparatorBetweenFolderAndName)
{
    const std::string d(1, PathDelim);
    EXPECT_EQ(JoinPath("art", "a.bmp"), "art" + d + "a.bmp");
    EXPECT_EQ(JoinPath("art" + d, "a.bmp"), "art" + d + "a.bmp");
    EXPECT_EQ(JoinPath("", "a.bmp"), "a.bmp");
}

TEST(LowerCaseAnsi, LowersOnlyTheLettersAToZ)
{
    EXPECT_EQ(LowerCaseAnsi("ViEWER.BMP-09_"), "viewer.bmp-09_");
    EXPECT_EQ(LowerCaseAnsi("\xC4\xD6@[`{"), "\xC4\xD6@[`{");  // accented capitals and the neighbours of A, Z
}

TEST(ExecutablePath, IsTheRunningProgram)
{
    EXPECT_EQ(fs::path(ExecutablePath()).stem(), "platform_core_tests");
}

class FolderSearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_ / "sub.bmp");
        for (const char* name : {"b.bmp", "a.txt", "c.BMP", "noext"})
            folder_.Write(name, {'x'});
    }

    std::string Pattern(const std::string& mask) const { return folder_.Path().string() + PathDelim + mask; }

    TemporaryFolder folder_;
};

TEST_F(FolderSearchTest, ListsEveryEntryInTheFileSystemsOrder)
{
    std::vector<std::string> found;
    TSearchRec rec;
    for (int result = FindFirst(Pattern("*.*"), faAnyFile, rec); result == 0; result = FindNext(rec))
        found.push_back(rec.Name);

    // The system's own listing, which leaves out "." and "..".
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(folder_.Path()))
        listed.push_back(entry.path().filename().string());
    std::vector<std::string> withoutDots;
    std::copy_if(found.begin(), found.end(), std::back_inserter(withoutDots),
                 [](const std::string& name) { return name != "." && name != ".."; });
    EXPECT_EQ(withoutDots, listed);
    EXPECT_EQ(found.size(), 7u);  // five entries, "." and ".."
    EXPECT_EQ(std::count(found.begin(), found.end(), "."), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), ".."), 1);
}

TEST_F(FolderSearchTest, ReportsFoldersAndFilesWithTheirKind)
{
    TSearchRec rec;
    for (int result = FindFirst(Pattern("*.*"), faAnyFile, rec); result == 0; result = FindNext(rec)) {
        const bool isFolder = rec.Name == "." || rec.Name == ".." || rec.Name == "sub.bmp";
        EXPECT_EQ((rec.Attr & faDirectory) != 0, isFolder) << rec.Name;
        if (!isFolder) {
            EXPECT_EQ(rec.Size(), 1) << rec.Name;
        }
    }
}

TEST_F(FolderSearchTest, MissingOrEmptyFolderReportsAnError)
{
    TSearchRec rec;
    const std::string absent = (folder_ / "absent").string();
    EXPECT_NE(FindFirst(absent + PathDelim + "*.*", faAnyFile, rec), 0);
    fs::create_directory(folder_ / "empty");
    EXPECT_NE(FindFirst((folder_ / "empty").string() + PathDelim + "*.bmp", faAnyFile, rec), 0);
}

// Every spelling of one file has one identity, and no other file shares it.
TEST(FileStatus, OneIdentityForEverySpellingOfAFile)
{
    TemporaryFolder folder;
    const std::string file = folder.Write("sub/a.bmp", {'x'}).string();
    folder.Write("sub/b.bmp", {'x'});
    fs::create_hard_link(file, folder / "linked.bmp");
    const auto identity = [](const fs::path& path) {
        FileStatus status;
        EXPECT_EQ(GetFileStatus(path.string(), status), 0) << path;
        EXPECT_FALSE(status.isFolder) << path;
        EXPECT_TRUE(status.isRegularFile) << path;
        return status.identity;
    };
    const FileIdentity original = identity(file);
    const std::string sub = (folder / "sub").string();
    EXPECT_EQ(identity(sub + PathDelim + "." + PathDelim + "a.bmp"), original);
    EXPECT_EQ(identity(sub + PathDelim + ".." + PathDelim + "sub" + PathDelim + "a.bmp"), original);
    EXPECT_EQ(identity(folder / "linked.bmp"), original);
    EXPECT_NE(identity(folder / "sub/b.bmp"), original);

    FileStatus status;
    ASSERT_EQ(GetFileStatus(sub, status), 0);
    EXPECT_TRUE(status.isFolder);
    EXPECT_FALSE(status.isRegularFile);
    EXPECT_NE(status.identity, original);
    EXPECT_EQ(GetFileStatus(sub + PathDelim + "absent.bmp", status), SystemErrorCodes::FileNotFound);
}

}  // namespace
