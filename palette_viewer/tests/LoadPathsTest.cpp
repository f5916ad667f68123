// What Load walks when the user names it: a folder, pictures in a given
// order, paths that cannot be read, and a drop on the window.
#include "Unit1.h"

#include "AsAnotherUser.h"
#include "BitmapBytes.h"
#include "Exceptions.h"
#include "TemporaryFolder.h"
#include "ViewerFolder.h"
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

using namespace BitmapBytes;

namespace {

TPaletteTable Merged(TPaletteTable palette, const std::vector<RGBQUAD>& table)
{
    std::copy(table.begin(), table.end(), palette.begin());
    return palette;
}

// The entries of folder as the file system lists them, "." and ".." left out.
std::vector<std::string> ListedOrder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(directory))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    ::closedir(directory);
    return names;
}

class LoadPathsTest : public ViewerWindowTest {
protected:
    explicit LoadPathsTest(WindowShown shown = WindowShown::No) : ViewerWindowTest(shown) {}

    void SetUp() override
    {
        ViewerWindowTest::SetUp();
        // genew holds a picture of its own, which no walk of the user's paths may reach.
        viewer_.Put("sample.bmp", EightBit(DistinctTable(256, 250)));
        eight_ = DistinctTable(256, 1);
        four_ = DistinctTable(16, 90);
        art_.Write("eight.bmp", EightBit(eight_));
        art_.Write("four.bmp", FourBit(four_));
    }

    std::string Art(const std::string& name) const { return (art_ / name).string(); }

    void Load(std::vector<std::string> paths)
    {
        form_->SetLoadPaths(std::move(paths));
        form_->Button1->Click();
    }

    ViewerFolder viewer_;
    TemporaryFolder art_;
    std::vector<RGBQUAD> eight_;
    std::vector<RGBQUAD> four_;
};

TEST_F(LoadPathsTest, PicturesAreWalkedInTheOrderGiven)
{
    Load({Art("eight.bmp"), Art("four.bmp")});
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(form_->Caption(), "four.bmp");
    EXPECT_EQ(CurrentPalette, Merged(Merged({}, eight_), four_));

    // The other way round the 8-bit table covers the 4-bit one.
    CurrentPalette = {};
    Load({Art("four.bmp"), Art("eight.bmp")});
    EXPECT_EQ(form_->Caption(), "eight.bmp");
    EXPECT_EQ(CurrentPalette, Merged({}, eight_));
}

TEST_F(LoadPathsTest, AFolderIsWalkedAsGenewIs)
{
    Load({art_.Path().string()});
    EXPECT_TRUE(failures_.empty());
    const std::vector<std::string> order = ListedOrder(art_.Path());
    EXPECT_EQ(form_->Caption(), order.back());
    const auto& first = order.front() == "eight.bmp" ? eight_ : four_;
    const auto& last = order.back() == "eight.bmp" ? eight_ : four_;
    EXPECT_EQ(CurrentPalette, Merged(Merged({}, first), last));

    // Among other paths it is walked in its place: its last entry, then the picture after it.
    CurrentPalette = {};
    const std::string other = viewer_.Genew() / "sample.bmp";
    Load({art_.Path().string() + "/", other});
    EXPECT_EQ(form_->Caption(), "sample.bmp");
    EXPECT_EQ(CurrentPalette, Merged({}, DistinctTable(256, 250)));
}

TEST_F(LoadPathsTest, APathThatNamesNothingStopsTheWalkWhereItIsReached)
{
    // Whatever its extension: a missing file is one that cannot be opened.
    for (const char* missing : {"missing.bmp", "missing.txt", "missing"}) {
        failures_.clear();
        CurrentPalette = {};
        Load({Art("eight.bmp"), Art(missing), Art("four.bmp")});
        ASSERT_EQ(failures_.size(), 1u) << missing;
        EXPECT_EQ(failures_.front(), "Cannot open file \"" + Art(missing) + "\". " + SysErrorMessage(ENOENT));
        EXPECT_EQ(form_->Caption(), missing);
        // What the walk did before stays; nothing after the path is handled.
        EXPECT_EQ(CurrentPalette, Merged({}, eight_)) << missing;
    }
}

TEST_F(LoadPathsTest, AFolderThatCannotBeReadIsNoEmptyOne)
{
    // As root, run as another user: root reads every folder.
    if (RanAsAnotherUser())
        return;
    std::filesystem::create_directory(art_ / "locked");
    std::filesystem::permissions(art_ / "locked", std::filesystem::perms::none);
    Load({Art("locked")});
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_.front(), "Cannot open file \"" + Art("locked") + "\". " + SysErrorMessage(EACCES));
    EXPECT_EQ(form_->Caption(), "locked");
}

TEST_F(LoadPathsTest, WithoutPathsLoadWalksGenew)
{
    Load({});
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(form_->Caption(), "sample.bmp");
}

TEST_F(LoadPathsTest, TheLoadButtonsTooltipNamesWhatLoadWalks)
{
    EXPECT_EQ(form_->Button1->Hint, (viewer_.Genew()).string());
    form_->SetLoadPaths({art_.Path().string()});
    EXPECT_EQ(form_->Button1->Hint, art_.Path().string());
    form_->SetLoadPaths({Art("four.bmp"), Art("eight.bmp"), art_.Path().string()});
    EXPECT_EQ(form_->Button1->Hint, Art("four.bmp") + " and 2 more");
    form_->SetLoadPaths({});
    EXPECT_EQ(form_->Button1->Hint, (viewer_.Genew()).string());
    // The window still opens as it always has, and does nothing until Load.
    EXPECT_EQ(form_->Caption(), "Form1");
    EXPECT_EQ(CurrentPalette, TPaletteTable{});
}

// Drops on the shown window, as Qt delivers them: synthesized events, since
// the offscreen platform has no drag and drop of its own. The real-window
// test drags over XDND.
class DropTest : public LoadPathsTest {
protected:
    DropTest() : LoadPathsTest(WindowShown::Yes) {}

    // Sends the enter, move and drop of data to the window's middle; true when the drop was taken.
    bool Drop(QMimeData& data)
    {
        const QPointF middle(window_->width() / 2.0, window_->height() / 2.0);
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_, &enter);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_, &drop);
        // Load runs once the drop is over.
        QApplication::processEvents();
        return enter.isAccepted() && drop.isAccepted();
    }
};

TEST_F(DropTest, DroppedFilesBecomeWhatLoadWalksAndLoadRuns)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Art("four.bmp"))),
                  QUrl::fromLocalFile(QString::fromStdString(Art("eight.bmp")))});
    EXPECT_TRUE(Drop(data));
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(form_->LoadPaths(), (std::vector<std::string>{Art("four.bmp"), Art("eight.bmp")}));
    EXPECT_EQ(form_->Caption(), "eight.bmp");
    EXPECT_EQ(CurrentPalette, Merged({}, eight_));
    EXPECT_EQ(form_->Button1->Hint, Art("four.bmp") + " and 1 more");
    // The shown button's tooltip follows.
    const auto* button = window_->findChild<QWidget*>(QStringLiteral("Button1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip().toStdString(), Art("four.bmp") + " and 1 more");

    // A dropped folder replaces them; a second click on Load walks it again.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(art_.Path().string()))});
    EXPECT_TRUE(Drop(folder));
    EXPECT_EQ(form_->LoadPaths(), std::vector<std::string>{art_.Path().string()});
    EXPECT_EQ(form_->Caption(), ListedOrder(art_.Path()).back());
}

TEST_F(DropTest, ADropOfNoLocalFileIsIgnored)
{
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/hero.bmp"))});
    QMimeData text;
    text.setText(QString::fromStdString(Art("eight.bmp")));
    for (QMimeData* data : {&web, &text})
        EXPECT_FALSE(Drop(*data));
    EXPECT_TRUE(form_->LoadPaths().empty());
    EXPECT_EQ(form_->Caption(), "Form1");
    EXPECT_EQ(CurrentPalette, TPaletteTable{});
}

// A failure in the walk that a drop started reaches the failure display, and the window goes on.
TEST_F(DropTest, AFailingDropShowsItsMessage)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Art("gone.bmp")))});
    EXPECT_TRUE(Drop(data));
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_.front(), "Cannot open file \"" + Art("gone.bmp") + "\". " + SysErrorMessage(ENOENT));
    EXPECT_EQ(form_->Caption(), "gone.bmp");
}

}  // namespace
