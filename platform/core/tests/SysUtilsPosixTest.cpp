#include "SysUtils.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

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

}  // namespace
