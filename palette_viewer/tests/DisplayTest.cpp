// The window on a real X server (run by under_xvfb.sh): what the display
// shows of each image control right after a walk, before the message loop
// runs again, against the control's own picture.
#include "Unit1.h"

#include "BitmapBytes.h"
#include "ViewerFolder.h"
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace BitmapBytes;

namespace {

// The pixels the X server holds for the control's place in its window, read
// back from the server.
QImage DisplayedPixels(const QWidget& control)
{
    const QPoint origin = control.mapTo(control.window(), QPoint(0, 0));
    return control.screen()
        ->grabWindow(control.window()->winId(), origin.x(), origin.y(), control.width(), control.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The control as it paints itself, in the same format.
QImage OwnPixels(QWidget& control)
{
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A 256 by 256 picture whose pixels and table both depend on seed.
Bytes FullSize(std::uint8_t seed)
{
    return BuildBitmapFile(
        {.width = 256, .height = 256, .colorTable = DistinctTable(256, seed), .pixels = IndexRows(256, 256, seed)});
}

class DisplayTest : public ViewerWindowTest {
protected:
    DisplayTest() : ViewerWindowTest(WindowShown::Yes) {}

    void SetUp() override
    {
        ViewerWindowTest::SetUp();
        ASSERT_NE(qGuiApp->nativeInterface<QNativeInterface::QX11Application>(), nullptr) << "not on an X display";
        QElapsedTimer waited;
        waited.start();
        while (!window_->windowHandle()->isExposed() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(window_->windowHandle()->isExposed());
        QApplication::processEvents();
    }

    // A click on Load, as a user's click comes: from the message loop.
    void LoadAlone(const std::string& name, const Bytes& bytes)
    {
        QApplication::processEvents();
        folder_.PutAlone(name, bytes);
        form_->Button1->Click();
    }

    void ExpectDisplayShowsBothControls(const std::string& label)
    {
        for (const char* name : {"Image1", "Image2"}) {
            auto* control = window_->findChild<QWidget*>(name);
            ASSERT_NE(control, nullptr);
            const QImage shown = DisplayedPixels(*control);
            ASSERT_FALSE(shown.isNull()) << "no image from the display";
            const QImage own = OwnPixels(*control);
            EXPECT_EQ(shown.size(), own.size()) << name << " after " << label;
            EXPECT_TRUE(shown == own) << name << " after " << label;
        }
    }

    ViewerFolder folder_;
};

}  // namespace

// From a first picture, through one whose pixels all differ, to one that
// covers the controls only in part (the rest shows the window's background).
TEST_F(DisplayTest, EachWalkLeavesOnTheDisplayWhatTheControlsShow)
{
    LoadAlone("first.bmp", FullSize(1));
    ExpectDisplayShowsBothControls("the first picture");
    LoadAlone("second.bmp", FullSize(2));
    ExpectDisplayShowsBothControls("a picture whose every pixel differs");
    LoadAlone("small.bmp", EightBit(DistinctTable(256, 3)));
    ExpectDisplayShowsBothControls("a 20 by 20 picture");
    QApplication::processEvents();
    ExpectDisplayShowsBothControls("the message loop's own paint");
}

// At the display's density (Xft.dpi, QT_SCALE_FACTOR and the like, which
// the test's command sets), the form measured its digit as the line height
// of its font as Qt draws it, in device pixels, and placed Load's stored
// edges 8, 8, 65 and 41 by that height over 13.
TEST_F(DisplayTest, TheDigitIsTheLineHeightOfTheFontAsDrawn)
{
    const QByteArray expectedDensity = qgetenv("PALETTE_VIEWER_EXPECTED_DPI");
    if (!expectedDensity.isEmpty()) {
        EXPECT_EQ(form_->PixelsPerInch, expectedDensity.toInt());
    }
    auto* load = window_->findChild<QWidget*>("Button1");
    ASSERT_NE(load, nullptr);
    const qreal scale = load->devicePixelRatioF();
    QFont drawn = load->font();
    drawn.setPixelSize(qRound(drawn.pixelSize() * scale));
    EXPECT_EQ(drawn.pixelSize(), form_->Font.Height);
    EXPECT_EQ(form_->TextHeight, QFontMetrics(drawn).height());
    const auto scaled = [this](int edge) { return (2 * edge * form_->TextHeight + 13) / 26; };
    const QRect device(QPoint(qRound(load->x() * scale), qRound(load->y() * scale)),
                       QSize(qRound(load->width() * scale), qRound(load->height() * scale)));
    // To a device pixel where the scale cannot place half of one.
    EXPECT_LE(std::abs(device.left() - scaled(8)), int(scale) - 1);
    EXPECT_LE(std::abs(device.top() - scaled(8)), int(scale) - 1);
    EXPECT_LE(std::abs(device.right() + 1 - scaled(65)), int(scale) - 1);
    EXPECT_LE(std::abs(device.bottom() + 1 - scaled(41)), int(scale) - 1);
}
