#include "LoadWalk.h"

#include "BitmapBytes.h"
#include "Exceptions.h"
#include "SystemErrorCodes.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace BitmapBytes;

namespace {

TEST(LoadWalk, WalkFolderVisitsEveryEntryButDotAndDotDotWithItsPath)
{
    TemporaryFolder folder;
    folder.Write("a.bmp", {});
    folder.Write("b.txt", {1});
    folder.Write("sub/c.bmp", {});
    std::vector<std::string> names;
    const std::string root = folder.Path().string();
    EXPECT_EQ(WalkFolder(root,
                         [&](const TSearchRec& entry, const std::string& path) {
                             EXPECT_EQ(path, JoinPath(root, entry.Name));
                             names.push_back(entry.Name);
                         }),
              0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "b.txt", "sub"}));
}

TEST(LoadWalk, WalkFolderGivesTheSystemsCodeForAFolderThatCannotBeSearched)
{
    TemporaryFolder folder;
    bool visited = false;
    EXPECT_NE(WalkFolder((folder / "absent").string(), [&](const TSearchRec&, const std::string&) { visited = true; }),
              0);
    EXPECT_FALSE(visited);
}

TEST(LoadWalk, CopyWalkTableReplacesTheFirstEntriesOnlyAndTakes256AtMost)
{
    TPaletteTable palette{};
    palette.fill({1, 2, 3, 0});
    const auto shorter = DistinctTable(10);
    CopyWalkTable(shorter, palette);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), palette.begin()));
    EXPECT_EQ(palette[10], (RGBQUAD{1, 2, 3, 0}));
    EXPECT_EQ(palette[255], (RGBQUAD{1, 2, 3, 0}));

    const auto longer = DistinctTable(300, 7);
    CopyWalkTable(longer, palette);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), longer.begin()));
}

TEST(LoadWalk, StepLoadsDrawsThenCopiesTheTable)
{
    TemporaryFolder folder;
    const auto table = DistinctTable(16, 40);
    const std::string path =
        folder
            .Write("four.bmp",
                   BuildBitmapFile(
                       {.width = 2, .height = 1, .bitCount = 4, .colorTable = table, .pixels = {0x01, 0, 0, 0}}))
            .string();
    TPicture picture;
    TPaletteTable palette{};
    palette[16] = {9, 9, 9, 0};
    bool drawn = false;
    LoadWalkStep(picture, path, palette, [&](HDC dc) {
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(dc->selectedBitmap, picture.Bitmap());
        drawn = true;
    });
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), palette.begin()));
    EXPECT_EQ(palette[16], (RGBQUAD{9, 9, 9, 0}));
}

TEST(LoadWalk, AStepThatFailsLeavesThePaletteAsItWas)
{
    TemporaryFolder folder;
    TPicture picture;
    TPaletteTable palette{};
    palette[0] = {5, 6, 7, 0};
    const std::string unknown = folder.Write("notes.txt", {1, 2, 3}).string();
    EXPECT_THROW(LoadWalkStep(picture, unknown, palette), EInvalidGraphic);
    const std::string absent = (folder / "absent.bmp").string();
    EXPECT_THROW(LoadWalkStep(picture, absent, palette), EFOpenError);
    EXPECT_EQ(palette[0], (RGBQUAD{5, 6, 7, 0}));
}

#ifndef _WIN32
// A pipe in the folder holds no picture and could wait for a writer for
// ever: the walk stops at it as at any entry that cannot be read.
TEST(LoadWalk, APipeIsAnEntryThatCannotBeRead)
{
    TemporaryFolder folder;
    const std::string pipe = (folder / "x.bmp").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TPicture picture;
    TPaletteTable palette{};
    try {
        LoadWalkStep(picture, pipe, palette);
        ADD_FAILURE() << "a pipe was loaded";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + pipe + "\". Not a regular file");
    }
    EXPECT_EQ(picture.Graphic(), nullptr);
}
#endif

}  // namespace
