// What every window of the Qt backend shares: text in the file system's
// encoding, colours and fonts as Qt takes them, and device pixels.
//
// Forms, controls and fonts hold their sizes in device pixels, the pixels
// of the screen. Qt places widgets in its own units, device pixels over the
// screen's scale (the output's scale on Wayland, QT_SCALE_FACTOR and
// QT_SCREEN_SCALE_FACTORS anywhere), so each edge is divided by the scale
// here, and the pictures are drawn at the scale, one pixel to a device pixel.
#pragma once

#include "WinTypes.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <string>

class QScreen;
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

// The font of a face whose height is in device pixels, for widget.
QFont FontOf(const QWidget& widget, const TFont& face);
// The same face measured at its height in device pixels.
QFont DeviceFontOf(const TFont& face);

// The screen that a form's window opens on: the one whose device pixels
// hold the form's stored place, else the primary screen. Each screen keeps
// its top-left corner in Qt's units and divides the rest by its scale.
QScreen* FormScreen(int left, int top);
// The form's stored place, in device pixels, in Qt's units on that screen.
QPoint LogicalPlace(const QScreen& screen, int left, int top);

// Device pixels to one of Qt's units on the screen of widget's window,
// which the form's window opens on (see QtFormWindow).
qreal DeviceScale(const QWidget& widget);
// A device-pixel length or position in Qt's units, rounded where the scale
// does not divide it.
int ToLogical(const QWidget& widget, int device);
// Where Qt places a control whose edges are at these device pixels: each
// edge divided by the scale and rounded, so that neighbours stay apart.
QRect LogicalRect(const QWidget& widget, int left, int top, int width, int height);
