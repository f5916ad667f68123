#include "CellHint.h"
#include "Unit1.h"

#include "BitmapBytes.h"
#include "PictureBytes.h"
#include "ViewerFolder.h"
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using namespace BitmapBytes;

namespace {

// What a pointer resting at point of widget asks for.
void RestPointer(QWidget* widget, QPoint point)
{
    QHelpEvent event(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
}

// Qt hides a tooltip after a short fade; waits for it, at most a few seconds.
bool ToolTipHides()
{
    QElapsedTimer clock;
    clock.start();
    while (QToolTip::isVisible() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return !QToolTip::isVisible();
}

// The window as the program shows it, on the offscreen platform.
class MainWindowTest : public ViewerWindowTest {
protected:
    MainWindowTest() : ViewerWindowTest(WindowShown::Yes, FailureDisplay::ErrorBox) {}

    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.Put(name, bytes); }
    void PutAlone(const std::string& name, const std::vector<std::uint8_t>& bytes) { folder_.PutAlone(name, bytes); }

    template <class Widget = QWidget>
    Widget* Child(const char* name)
    {
        return window_->findChild<Widget*>(name);
    }

    ViewerFolder folder_;
};

TEST_F(MainWindowTest, ControlsStandWhereTheFormPutsThem)
{
    const std::tuple<const char*, QRect> controls[] = {
        {"Image2", QRect(272, 48, 256, 257)},
        {"Image1", QRect(8, 48, 256, 256)},
        {"Button1", QRect(8, 8, 57, 33)},
        {"Button2", QRect(72, 8, 89, 33)},
    };
    for (const auto& [name, geometry] : controls) {
        QWidget* control = Child(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->geometry(), geometry) << name;
    }
    EXPECT_EQ(Child<QAbstractButton>("Button1")->text(), "Load");
    EXPECT_EQ(Child<QAbstractButton>("Button2")->text(), "Save Palette");
    EXPECT_EQ(Child("Image1")->focusPolicy(), Qt::NoFocus);
    // Outer place and size, frame included.
    EXPECT_EQ(window_->frameGeometry(), QRect(237, 198, 553, 354));
    EXPECT_EQ(window_->font().pixelSize(), 11);
}

TEST_F(MainWindowTest, TheBackgroundIsTheStylesButtonFaceReadWhenItPaints)
{
    // Right of Image2, and inside the still empty Image1.
    const QPoint points[] = {{540, 20}, {100, 100}};
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (const QPoint point : points)
        EXPECT_EQ(window_->grab().toImage().pixelColor(point), face) << point.x() << "," << point.y();

    const QPalette style = QApplication::palette();
    QPalette changed = style;
    changed.setColor(QPalette::Button, QColor(10, 120, 30));
    // The change reaches the widgets through the event loop.
    QApplication::setPalette(changed);
    QApplication::processEvents();
    const QImage repainted = window_->grab().toImage();
    QApplication::setPalette(style);
    QApplication::processEvents();
    for (const QPoint point : points)
        EXPECT_EQ(repainted.pixelColor(point), QColor(10, 120, 30)) << point.x() << "," << point.y();
}

TEST_F(MainWindowTest, TabAndShiftTabAlternateBetweenTheTwoButtons)
{
    QWidget* load = Child("Button1");
    QWidget* save = Child("Button2");
    ASSERT_EQ(window_->focusWidget(), load);
    const auto press = [this](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(window_->focusWidget(), &event);
        return window_->focusWidget();
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(press(Qt::Key_Tab), save);
        EXPECT_EQ(press(Qt::Key_Tab), load);
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(press(Qt::Key_Backtab), save);
        EXPECT_EQ(press(Qt::Key_Backtab), load);
    }
}

TEST_F(MainWindowTest, TheDigitIsMeasuredInTheFormsFont)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(17);
    font.setStyleHint(QFont::SansSerif);
    const TFont face{"MS Sans Serif", 17, clBlack};
    EXPECT_EQ(TheWidgetBackend().DigitHeight(face), QFontMetrics(font).height());
    // A larger face takes more height.
    EXPECT_GT(TheWidgetBackend().DigitHeight(face),
              TheWidgetBackend().DigitHeight(TFont{"MS Sans Serif", 11, clBlack}));
}

TEST_F(MainWindowTest, TheLoadButtonsTooltipNamesTheFolderThatLoadWalks)
{
    EXPECT_EQ(Child("Button1")->toolTip(), QString::fromStdString(folder_.Genew().string()));
    EXPECT_EQ(Child("Button2")->toolTip(), "");
    // Beside an executable in the root, one separator still parts the names.
    Application->SetExeName("/palette-viewer");
    EXPECT_EQ(TForm1(nullptr).Button1->Hint, "/genew");
}

TEST_F(MainWindowTest, EnterOnTheFocusedLoadButtonRunsLoad)
{
    Put("picture.bmp",
        BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256), .pixels = {0, 0, 0, 0}}));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Child("Button1"), &enter);
    EXPECT_EQ(window_->windowTitle(), "picture.bmp");
}

TEST_F(MainWindowTest, CaptionShowsANameDecodedFromTheFileSystemsBytes)
{
    Put("caf\xC3\xA9.bmp", {});
    form_->Button1->Click();
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("caf\xC3\xA9.bmp"));
}

TEST_F(MainWindowTest, AWindowSmallerThanItsControlsScrolls)
{
    auto* scrollArea = window_->findChild<QScrollArea*>();
    ASSERT_NE(scrollArea, nullptr);
    window_->resize(400, 200);
    QApplication::processEvents();
    EXPECT_TRUE(scrollArea->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scrollArea->verticalScrollBar()->isVisible());
    EXPECT_EQ(scrollArea->horizontalScrollBar()->maximum(), 528 - scrollArea->viewport()->width());

    window_->resize(900, 700);
    QApplication::processEvents();
    EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scrollArea->verticalScrollBar()->isVisible());
    EXPECT_EQ(Child("Image2")->mapTo(window_, QPoint(0, 0)), QPoint(272, 48));
}

TEST_F(MainWindowTest, AFailureShowsAModalErrorBoxTitledWithTheApplicationTitle)
{
    Put("notes.txt", {'x'});
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    // The box runs its own loop; look at it from inside that loop, then press OK.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modality = box->windowModality();
        box->button(QMessageBox::Ok)->click();
    });
    form_->Button1->Click();
    EXPECT_EQ(title, "palette-viewer");
    EXPECT_EQ(text, "Unknown picture file extension (.txt)");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    // The caption named the failing entry; the window goes on working.
    EXPECT_EQ(window_->windowTitle(), "notes.txt");
    PutAlone("good.bmp", {});
    form_->Button1->Click();
    EXPECT_EQ(window_->windowTitle(), "good.bmp");
}

// Counts the paint events that reach one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(MainWindowTest, DrawingOnAPictureRepaintsItEveryTimeAndIconsBlendOverTheBackground)
{
    Put("picture.bmp",
        BuildBitmapFile({.width = 20, .height = 20, .colorTable = DistinctTable(256), .pixels = IndexRows(20, 20)}));
    form_->Button1->Click();
    QWidget* image1 = Child("Image1");
    PaintCounter counter;
    image1->installEventFilter(&counter);
    // Each change after a paint brings another paint, however many came before it.
    for (TColor colour : {RGBToColor(255, 0, 0), RGBToColor(0, 0, 255)}) {
        const int before = counter.paints;
        form_->Image1->Canvas().Brush.Color = colour;
        form_->Image1->Canvas().FillRect(Rect(0, 0, 5, 5));
        form_->Image1->Canvas().FillRect(Rect(5, 0, 10, 5));
        QApplication::processEvents();
        EXPECT_GT(counter.paints, before);
        EXPECT_EQ(image1->grab().toImage().pixelColor(7, 2), QColor(colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16));
    }
    image1->removeEventFilter(&counter);

    // An icon's transparent pixel shows the window's background, not the bitmap shown before.
    PictureBytes::IconDibLayout transparent;
    transparent.width = 2;
    transparent.colorRows = {10, 20, 30, 0x00,   // blue, green, red, alpha: clear
                             10, 20, 30, 0xFF};  // the same colour, opaque
    PutAlone("clear.ico",
             PictureBytes::BuildIconFile({PictureBytes::IconImage{.image = PictureBytes::BuildIconDib(transparent)}}));
    Application->OnException = [](TObject*, const std::exception&) {};  // an icon stops the walk at the grid
    form_->Button1->Click();
    Application->OnException = nullptr;
    const QImage shown = image1->grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), window_->palette().color(QPalette::Window));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(30, 20, 10));
    EXPECT_EQ(shown.pixelColor(7, 2), window_->palette().color(QPalette::Window));
}

TEST_F(MainWindowTest, APointerRestingOnACellOfImage2ShowsItsEntryAndChangesNothing)
{
    const auto table = DistinctTable(256, 11);
    Put("picture.bmp",
        BuildBitmapFile({.width = 20, .height = 20, .colorTable = table, .pixels = IndexRows(20, 20, 0)}));
    form_->Button1->Click();
    QWidget* image2 = Child("Image2");
    ASSERT_NE(image2, nullptr);
    const TPaletteTable palette = CurrentPalette;
    QWidget* const focus = window_->focusWidget();
    const QImage before = image2->grab().toImage();

    RestPointer(image2, QPoint(88, 40));  // entry 37: sixth column, third row
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Index 37: #0EDA30 (R 14, G 218, B 48), reserved 127");

    // Another cell changes the text; a line or the row below the grid hides it.
    RestPointer(image2, QPoint(255, 255));
    EXPECT_EQ(QToolTip::text().toStdString(), CellHintText(255, table));
    RestPointer(image2, QPoint(16, 40));
    EXPECT_TRUE(ToolTipHides());
    RestPointer(image2, QPoint(8, 8));
    EXPECT_EQ(QToolTip::text().toStdString(), CellHintText(0, table));
    RestPointer(image2, QPoint(100, 256));
    EXPECT_TRUE(ToolTipHides());

    EXPECT_EQ(window_->windowTitle(), "picture.bmp");
    EXPECT_EQ(form_->Caption(), "picture.bmp");
    EXPECT_EQ(CurrentPalette, palette);
    EXPECT_EQ(window_->focusWidget(), focus);
    EXPECT_EQ(image2->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(image2->grab().toImage(), before);
}

TEST_F(MainWindowTest, WindowShowsTheApplicationIconOfAFourByFourGrid)
{
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(window_->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    for (const int size : {16, 32, 64}) {
        const QImage icon = QApplication::windowIcon().pixmap(size, size).toImage();
        ASSERT_EQ(icon.size(), QSize(size, size));
        // Sixteen cell colours and the colour of the lines, nothing blended.
        std::set<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                colours.insert(icon.pixel(x, y));
        EXPECT_EQ(colours.size(), 17u) << "size " << size;
    }
}

}  // namespace
