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
QFont FontOf(const TFont& face)
{
    QFont font = DeviceFontOf(face);
    font.setPixelSize(std::max(1, ToLogical(face.Height)));
    return font;
}

qreal DeviceScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

int ToLogical(int device)
{
    return qRound(device / DeviceScale());
}

QRect LogicalRect(int left, int top, int width, int height)
{
    const int logicalLeft = ToLogical(left);
    const int logicalTop = ToLogical(top);
    return QRect(logicalLeft, logicalTop, ToLogical(left + width) - logicalLeft, ToLogical(top + height) - logicalTop);
}
