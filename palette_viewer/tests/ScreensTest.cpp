// The window on a screen other than the primary one, which two-screens.json
// sets up on the offscreen platform: the primary "First" of scale 1 holds
// device pixels 0 to 199, and "Second" of scale 2 from 200 on holds the
// form's stored place (237, 198).
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

class ScreensTest : public ViewerWindowTest {
protected:
    ScreensTest() : ViewerWindowTest(WindowShown::Yes) {}
};

TEST_F(ScreensTest, TheWindowTakesTheScaleAndDensityOfTheScreenThatHoldsItsPlace)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the test runs on two-screens.json";
    ASSERT_EQ(QGuiApplication::primaryScreen()->name(), "First");
    EXPECT_EQ(window_->screen()->name(), "Second");
    // The density of Second: 96 dots per inch at scale 2.
    EXPECT_EQ(form_->PixelsPerInch, 192);
    // Each control's edges, in device pixels, over Second's scale.
    for (const TControl* control : {static_cast<TControl*>(form_->Button1), static_cast<TControl*>(form_->Image1)}) {
        const QWidget* widget = window_->findChild<QWidget*>(QString::fromStdString(control->Name));
        ASSERT_NE(widget, nullptr) << control->Name;
        const auto logical = [](int device) { return qRound(device / 2.0); };
        EXPECT_EQ(widget->geometry(), QRect(QPoint(logical(control->Left), logical(control->Top)),
                                            QPoint(logical(control->Left + control->Width) - 1,
                                                   logical(control->Top + control->Height) - 1)))
            << control->Name;
    }
    // The place keeps Second's corner at 200 and halves the rest.
    EXPECT_EQ(window_->frameGeometry().topLeft(), QPoint(200 + qRound(37 / 2.0), qRound(198 / 2.0)));
}

}  // namespace
