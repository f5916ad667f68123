// What every window of the Qt backend shares: text in the file system's
// encoding, colours and fonts as Qt takes them.
#pragma once

#include "WinTypes.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

class QWidget;
struct TFont;

// Captions and paths are bytes in the locale's encoding, as file names are.
QString FromLocalBytes(const std::string& text);

inline QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Fills the widget with the colour: a system colour as the role of the
// style's palette that holds it, any other as the window role.
void SetBackground(QWidget& widget, TColor color);

QFont FontOf(const TFont& face);
