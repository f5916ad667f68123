// --merge against the window itself: the same folder walked by a click on
// Load and by palette-extract gives the same palette, byte for byte, and a
// file that stops the walk is reported with the message the window shows.
#include "ExtractCommand.h"
#include "Unit1.h"

#include "BitmapBytes.h"
#include "Forms.h"
#include "ViewerFolder.h"
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <sstream>

using namespace BitmapBytes;

namespace {

class MergeMatchesWalkTest : public ViewerWindowTest {
protected:
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.Put(name, bytes); }
    std::string Genew() const { return folder_.Genew().string(); }

    int Merge(std::string& out, std::string& err)
    {
        std::ostringstream outStream, errStream;
        const int status = RunPaletteExtract({"--merge", "-o", "-", Genew()}, outStream, errStream);
        out = outStream.str();
        err = errStream.str();
        return status;
    }

    ViewerFolder folder_;
};

// Tables that overlap in every way the walk knows: full, shorter, counted,
// core, and pictures that bring none.
void PutMixedFolder(const std::function<void(const std::string&, const std::vector<std::uint8_t>&)>& put)
{
    put("full.bmp",
        BuildBitmapFile({.width = 3, .height = 3, .colorTable = DistinctTable(256, 1), .pixels = IndexRows(3, 3)}));
    put("sixteen.bmp", BuildBitmapFile({.width = 8,
                                        .height = 1,
                                        .bitCount = 4,
                                        .colorTable = DistinctTable(16, 60),
                                        .pixels = {0x01, 0x23, 0x45, 0x67}}));
    put("counted.bmp", BuildBitmapFile({.width = 2,
                                        .height = 1,
                                        .colorsUsed = 100,
                                        .colorTable = DistinctTable(100, 120),
                                        .pixels = {0, 1, 0, 0}}));
    put("core.bmp", BuildBitmapFile({.width = 1,
                                     .height = 1,
                                     .headerSize = 12,
                                     .colorTable = DistinctTable(256, 200),
                                     .pixels = {0, 0, 0, 0}}));
    put("two.BMP",
        BuildBitmapFile(
            {.width = 2, .height = 1, .bitCount = 1, .colorTable = DistinctTable(2, 33), .pixels = {0x40, 0, 0, 0}}));
    put("photo.bmp", BuildBitmapFile({.width = 1, .height = 1, .bitCount = 24, .pixels = {1, 2, 3, 0}}));
    put("runs.bmp", BuildBitmapFile({.width = 2,
                                     .height = 1,
                                     .compression = BitmapCompression::RunLength8,
                                     .colorTable = DistinctTable(256, 9),
                                     .pixels = {2, 1, 0, 1}}));
    put("empty.bmp", {});
    put(".hidden.bmp",
        BuildBitmapFile(
            {.width = 2, .height = 1, .bitCount = 4, .colorTable = DistinctTable(16, 140), .pixels = {0x01, 0, 0, 0}}));
}

TEST_F(MergeMatchesWalkTest, MergeIsWhatTheWalkLeavesInCurrentPalette)
{
    PutMixedFolder([this](const std::string& name, const std::vector<std::uint8_t>& bytes) { Put(name, bytes); });
    form_->Button1->Click();
    ASSERT_TRUE(failures_.empty()) << failures_.front();

    std::string out, err;
    EXPECT_EQ(Merge(out, err), ExitStatus::Success) << err;
    ASSERT_EQ(out.size(), sizeof CurrentPalette);
    EXPECT_EQ(std::memcmp(out.data(), CurrentPalette.data(), out.size()), 0);
    // The palette is no trivial one: the fixture left entries from several files.
    EXPECT_NE(CurrentPalette[255], CurrentPalette[0]);
}

TEST_F(MergeMatchesWalkTest, AFileThatStopsTheWalkIsReportedWithTheWindowsMessage)
{
    PutMixedFolder([this](const std::string& name, const std::vector<std::uint8_t>& bytes) { Put(name, bytes); });
    Bytes broken = BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256), .pixels = {0, 0, 0, 0}});
    broken[26] = 2;  // planes
    Put("broken.bmp", broken);
    form_->Button1->Click();
    ASSERT_EQ(failures_.size(), 1u);

    std::string out, err;
    EXPECT_EQ(Merge(out, err), ExitStatus::FileFailed);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, Genew() + "/broken.bmp: " + FailureDisplayText(failures_.front()) + "\n");
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication toolkit(argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
