#include "SysUtils.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include "ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(ExtractFileDir, DropsTheLastSeparatorUnlessItIsTheRoot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/tools/palette-viewer", "/opt/tools"},
        {"/palette-viewer", "/"},
        {"//palette-viewer", "//"},
        {"palette-viewer", ""},
        {"dir/", "dir"},
        {"C:\\prog.exe", ""},  // neither "\" nor ":" is a delimiter here
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(ExtractFileDir(path), folder) << path;
}

TEST(FolderSearch, PassesOverDotFilesAndFoldersOnlyWhenAsked)
{
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "sub.bmp");
    for (const char* name : {"b.bmp", ".hidden.bmp", "noext"})
        folder.Write(name, {'x'});
    std::vector<std::string> found;
    TSearchRec rec;
    for (int result = FindFirst(folder.Path().string() + "/*", 0, rec); result == 0; result = FindNext(rec))
        found.push_back(rec.Name);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"b.bmp", "noext"}));
}

TEST(FileStatus, FollowsSymbolicLinks)
{
    TemporaryFolder folder;
    const auto file = folder.Write("a.bmp", {'x'});
    std::filesystem::create_symlink(file, folder / "link.bmp");
    FileStatus original, linked;
    ASSERT_EQ(GetFileStatus(file.string(), original), 0);
    ASSERT_EQ(GetFileStatus((folder / "link.bmp").string(), linked), 0);
    EXPECT_EQ(linked.identity, original.identity);
    std::filesystem::create_symlink(folder / "absent.bmp", folder / "dangling.bmp");
    EXPECT_EQ(GetFileStatus((folder / "dangling.bmp").string(), linked), ENOENT);

    FileStatus device;
    ASSERT_EQ(GetFileStatus("/dev/null", device), 0);
    EXPECT_FALSE(device.isRegularFile);
    EXPECT_FALSE(device.isFolder);
}

// Where the file system gives no kind (DT_UNKNOWN) the entry itself is
// asked; a given kind is taken as it is, without a look at the entry.
TEST(FolderSearch, TakesTheKindFromTheFolderReadAndAsksOnlyWhereItIsUnknown)
{
    TemporaryFolder folder;
    folder.Write("file.bmp", {'x'});
    std::filesystem::create_directory(folder / "sub");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("file.bmp", folder / "link");
    const int descriptor = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const struct {
        const char* name;
        unsigned char type;
        EntryKind kind;
    } cases[] = {
        {"file.bmp", DT_UNKNOWN, EntryKind::RegularFile},
        {"sub", DT_UNKNOWN, EntryKind::Folder},
        {"pipe", DT_UNKNOWN, EntryKind::Other},
        {"link", DT_UNKNOWN, EntryKind::RegularFile},  // the file it leads to
        {"absent", DT_UNKNOWN, EntryKind::Unknown},
        {"absent", DT_REG, EntryKind::RegularFile},  // not looked at
        {"absent", DT_DIR, EntryKind::Folder},
        {"absent", DT_FIFO, EntryKind::Other},
        {"link", DT_LNK, EntryKind::Unknown},  // left to the opening
    };
    for (const auto& each : cases)
        EXPECT_EQ(KindOfFolderEntry(descriptor, each.name, each.type), each.kind) << each.name << " " << int(each.type);
    ::close(descriptor);
}

// An entry opens from the folder that the search kept open: after the search
// has ended, and after the folder's path has gone, too.
TEST(FolderSearch, AnEntryOpensFromItsFolderAfterTheSearchAndItsPathHaveGone)
{
    TemporaryFolder root;
    root.Write("before/picture.bmp", {'B', 'M', 7});
    FolderEntry entry;
    {
        TSearchRec rec;
        for (int result = FindFirst((root / "before").string() + "/*", faAnyFile, rec); result == 0;
             result = FindNext(rec))
            if (rec.Name == "picture.bmp")
                entry = CurrentEntry(rec);
    }
    ASSERT_EQ(entry.name, "picture.bmp");
    EXPECT_EQ(entry.kind, EntryKind::RegularFile);
    std::filesystem::rename(root / "before", root / "after");
    const std::string oldPath = (root / "before" / "picture.bmp").string();
    const FileSource source(oldPath, entry);
    std::array<std::uint8_t, 8> bytes{};
    ASSERT_EQ(source.ReadAt(0, bytes), 3u);
    EXPECT_EQ(bytes[2], 7);
    EXPECT_EQ(source.Size(), 3u);
    // A failure names the path it was given.
    entry.name = "absent.bmp";
    try {
        FileSource missing(oldPath, entry);
        FAIL() << "opened a missing entry";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(oldPath), std::string::npos) << error.what();
    }
}

// A folder of the build machine's own (tmpfs or ext4 without casefold) tells
// names apart by case; where a folder folds case, UTF-8 letters compare in
// upper case and other bytes as they are.
TEST(NameCase, AnOrdinaryFolderTellsCaseAndFoldedNamesCompareInUpperCase)
{
    TemporaryFolder folder;
    EXPECT_EQ(NameCaseOfFolder(folder.Path().string()), NameCase::Sensitive);
    EXPECT_EQ(NameCaseOfFolder((folder / "missing").string()), NameCase::Sensitive);
    EXPECT_EQ(NameWithoutCase("x.bmp.gpl"), "X.BMP.GPL");
    EXPECT_EQ(NameWithoutCase("\xcf\x89mega"), "\xce\xa9MEGA");          // omega, small and capital
    EXPECT_EQ(NameWithoutCase("\xd0\xbf\xd0\xb0"), "\xd0\x9f\xd0\x90");  // Cyrillic pa
    EXPECT_EQ(NameWithoutCase("a\xff\xc3"), "A\xff\xc3");                // no UTF-8: kept
}

}  // namespace
