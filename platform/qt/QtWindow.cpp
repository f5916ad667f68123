#include "QtWindow.h"

#include "Forms.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QString FromLocalBytes(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

namespace {
// COLOR_BTNFACE, the index of the one system colour that the window uses;
// the style palette holds it as the button colour.
constexpr TColor SystemColorButtonFace = 15;
}  // namespace

// A system colour is a role of the style's palette, which the widget reads
// each time it paints.
void SetBackground(QWidget& widget, TColor color)
{
    widget.setAutoFillBackground(true);
    if (IsSystemColor(color)) {
        widget.setBackgroundRole((color & 0xFF) == SystemColorButtonFace ? QPalette::Button : QPalette::Window);
        return;
    }
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget.setPalette(palette);
    widget.setBackgroundRole(QPalette::Window);
}

QFont DeviceFontOf(const TFont& face)
{
    QFont font(QString::fromStdString(face.Name));
    font.setPixelSize(face.Height);
    // Where the face is not installed, the nearest sans face stands in.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Qt draws the font at its size times the scale: the device height again
// wherever the scale divides it.
QFont FontOf(const QWidget& widget, const TFont& face)
{
    QFont font = DeviceFontOf(face);
    font.setPixelSize(std::max(1, ToLogical(widget, face.Height)));
    return font;
}

QScreen* FormScreen(int left, int top)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        const QRect devicePixels(area.topLeft(), area.size() * screen->devicePixelRatio());
        if (devicePixels.contains(left, top))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QPoint LogicalPlace(const QScreen& screen, int left, int top)
{
    const QPoint corner = screen.geometry().topLeft();
    const qreal scale = screen.devicePixelRatio();
    return corner + QPoint(qRound((left - corner.x()) / scale), qRound((top - corner.y()) / scale));
}

qreal DeviceScale(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

int ToLogical(const QWidget& widget, int device)
{
    return qRound(device / DeviceScale(widget));
}

QRect LogicalRect(const QWidget& widget, int left, int top, int width, int height)
{
    const int logicalLeft = ToLogical(widget, left);
    const int logicalTop = ToLogical(widget, top);
    return QRect(logicalLeft, logicalTop, ToLogical(widget, left + width) - logicalLeft,
                 ToLogical(widget, top + height) - logicalTop);
}
