#include "SysUtils.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

namespace {

TEST(ExtractFileDir, DropsTheLastSeparatorUnlessItIsTheRootOfADrive)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Tools\\prog.exe", "C:\\Tools"},
        {"C:\\prog.exe", "C:\\"},  // the root keeps its separator
        {"C:prog.exe", "C:"},
        {"\\\\server\\share\\prog.exe", "\\\\server\\share"},
        {"\\prog.exe", "\\"},
        {"prog.exe", ""},
        {"dir\\", "dir"},
        {"/opt/prog.exe", ""},  // "/" is no delimiter here
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(ExtractFileDir(path), folder) << path;
}

TEST(JoinPath, TakesTheDriveColonAsTheEndOfAFolder)
{
    EXPECT_EQ(JoinPath("C:", "a.bmp"), "C:a.bmp");
    EXPECT_EQ(JoinPath("C:\\", "a.bmp"), "C:\\a.bmp");
    EXPECT_EQ(JoinPath("C:\\art", "a.bmp"), "C:\\art\\a.bmp");
    EXPECT_EQ(ExtractFileName("C:a.bmp"), "a.bmp");
}

TEST(ExecutablePath, IsAFullWindowsPath)
{
    const std::string path = ExecutablePath();
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".exe") << path;
}

TEST(FolderSearch, PassesOverHiddenAndSystemEntriesAndFoldersOnlyWhenAsked)
{
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "sub.bmp");
    for (const char* name : {"b.bmp", "hidden.bmp", "system.bmp"})
        folder.Write(name, {'x'});
    SetFileAttributesA((folder / "hidden.bmp").string().c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((folder / "system.bmp").string().c_str(), FILE_ATTRIBUTE_SYSTEM);

    const auto search = [&](int attr) {
        std::vector<std::string> found;
        TSearchRec rec;
        for (int result = FindFirst(folder.Path().string() + "\\*.*", attr, rec); result == 0; result = FindNext(rec))
            found.push_back(rec.Name);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(search(0), (std::vector<std::string>{"b.bmp"}));
    EXPECT_EQ(search(faAnyFile), (std::vector<std::string>{".", "..", "b.bmp", "hidden.bmp", "sub.bmp", "system.bmp"}));
}

TEST(FolderSearch, EndsWithTheSystemsCodeForNoMoreFiles)
{
    TemporaryFolder folder;
    TSearchRec rec;
    EXPECT_EQ(FindFirst(folder.Path().string() + "\\*.bmp", faAnyFile, rec), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirst(folder.Path().string() + "\\absent\\*.*", faAnyFile, rec), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(FindFirst(folder.Path().string() + "\\*.*", faAnyFile, rec), 0);
    int result = 0;
    while ((result = FindNext(rec)) == 0) {
    }
    EXPECT_EQ(result, ERROR_NO_MORE_FILES);
}

// The null device is written into, never replaced: it is no file that a save could harm.
TEST(FileStatus, TheNullDeviceIsNoRegularFile)
{
    FileStatus status;
    const int result = GetFileStatus("NUL", status);
    EXPECT_TRUE(result != 0 || !status.isRegularFile) << result;
}

// Names that the ANSI code page spells are taken as they are; one that it
// cannot spell (a Chinese letter, outside every Western code page) goes
// through its short form, and either way the ANSI routines open the file.
TEST(AnsiPathOfWide, OpensTheFileThatTheWidePathNames)
{
    TemporaryFolder folder;
    const std::wstring wideFolder = folder.Path().wstring();
    const std::pair<std::wstring, bool> cases[] = {
        {L"plain name.bmp", true},
        {L"caf\u00e9 \u00e0 deux.bmp", true},  // Latin-1 letters: the Western code page has them
        {L"\u753b\u50cf.bmp", false},          // a Chinese name: none has it
    };
    for (const auto& [name, ansiSpells] : cases) {
        const std::wstring path = wideFolder + L"\\" + name;
        const HANDLE made =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        CloseHandle(made);
        const std::string ansi = AnsiPathOfWide(path.c_str());
        if (ansiSpells && GetACP() == 1252) {
            EXPECT_EQ(ExtractFileName(ansi).size(), name.size());
        }
        FileStatus viaAnsi;
        EXPECT_EQ(GetFileStatus(ansi, viaAnsi), 0) << ansi;
        EXPECT_EQ(LowerCaseAnsi(ExtractFileExtension(ansi)), "bmp") << ansi;  // a short name is in capitals
    }
}

TEST(AnsiPathOfWide, APathThatNamesNothingStillNamesNothing)
{
    TemporaryFolder folder;
    const std::wstring path = folder.Path().wstring() + L"\\\u753b\u50cf.bmp";
    FileStatus status;
    EXPECT_NE(GetFileStatus(AnsiPathOfWide(path.c_str()), status), 0);
}

}  // namespace
