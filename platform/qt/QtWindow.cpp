#include "QtWindow.h"

#include "Forms.h"

#include <QFile>
#include <QPalette>
#include <QWidget>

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

QFont FontOf(const TFont& face)
{
    QFont font(QString::fromStdString(face.Name));
    font.setPixelSize(face.Height);
    // Where the face is not installed, the nearest sans face stands in.
    font.setStyleHint(QFont::SansSerif);
    return font;
}
