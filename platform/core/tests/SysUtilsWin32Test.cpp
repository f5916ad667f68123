#include "SysUtils.h"

#include "AtomicFile.h"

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

// Sets the process's name encoding for one test and puts the viewer's back.
class Utf8NamesTest : public testing::Test {
protected:
    Utf8NamesTest() { UseNameEncoding(NameEncoding::Utf8); }
    ~Utf8NamesTest() override { UseNameEncoding(NameEncoding::AnsiCodePage); }
};

// Every wide name has a UTF-8 spelling that gives it back, a lone surrogate
// (which a Windows name may hold) included, and that spelling opens, lists
// and writes the file itself: no look-alike of the code page stands in.
TEST_F(Utf8NamesTest, EveryWideNameIsSpeltAndOpenedAsItself)
{
    // Wine keeps its files under UTF-8 names, which hold no lone surrogate.
    EXPECT_EQ(NarrowOf(std::wstring(L"lone ") + wchar_t(0xD800) + L".bmp"), "lone \xed\xa0\x80.bmp");
    EXPECT_EQ(WideOf("lone \xed\xa0\x80.bmp"), std::wstring(L"lone ") + wchar_t(0xD800) + L".bmp");
    const std::pair<std::wstring, std::string> spellings[] = {
        {L"\u03a9mega.gpl", "\xce\xa9mega.gpl"},                      // Greek: 1252's best fit is O
        {L"\u043f\u0430\u043b.bmp", "\xd0\xbf\xd0\xb0\xd0\xbb.bmp"},  // Cyrillic
        {L"emoji \U0001F3A8.bmp", "emoji \xf0\x9f\x8e\xa8.bmp"},      // past U+FFFF: a surrogate pair
    };
    TemporaryFolder folder;
    const std::string folderPath = NarrowOf(folder.Path().wstring());
    for (const auto& [wide, utf8] : spellings) {
        EXPECT_EQ(NarrowOf(wide), utf8);
        EXPECT_EQ(WideOf(utf8), wide);
        WriteFileAtomically(JoinPath(folderPath, utf8), std::vector<std::uint8_t>{1, 2, 3});
        const HANDLE made = CreateFileW((folder.Path().wstring() + L"\\" + wide).c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(made, INVALID_HANDLE_VALUE) << utf8;
        CloseHandle(made);
    }
    // Written through the UTF-8 name, found by the search under the same name.
    std::vector<std::string> found;
    TSearchRec searchRec;
    ASSERT_EQ(FindFirst(JoinPath(folderPath, "*.*"), faAnyFile, searchRec), 0);
    do {
        if (searchRec.Name != "." && searchRec.Name != "..")
            found.push_back(searchRec.Name);
    } while (FindNext(searchRec) == 0);
    FindClose(searchRec);
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected;
    for (const auto& spelling : spellings)
        expected.push_back(spelling.second);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // A byte that is no UTF-8 reads as a character that names no such file.
    EXPECT_EQ(WideOf("a\xff.bmp"), L"a\ufffd.bmp");
}

TEST_F(Utf8NamesTest, NamesWithoutCaseAreTheirUpperCase)
{
    EXPECT_EQ(NameCaseOfFolder("C:\\"), NameCase::Ignored);
    EXPECT_EQ(NameWithoutCase("x.bmp.gpl"), NameWithoutCase("X.BMP.gpl"));
    EXPECT_EQ(NameWithoutCase("\xcf\x89mega"), NameWithoutCase("\xce\xa9MEGA"));  // omega, small and capital
    EXPECT_NE(NameWithoutCase("\xce\xa9mega"), NameWithoutCase("Omega"));
}

}  // namespace
