#include "QtImageWindow.h"

#include "ExtCtrls.h"
#include "QtFormWindow.h"
#include "QtWindow.h"

#include <QHelpEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>
#include <QtMath>

#include <algorithm>
#include <cstring>

QtImageWindow::QtImageWindow(TImage& image, QtFormWindow& form) : QWidget(form.Client()), image_(image)
{
    setObjectName(QString::fromStdString(image.Name));
    setGeometry(LogicalRect(*this, image.Left, image.Top, image.Width, image.Height));
    setFocusPolicy(Qt::NoFocus);
    // The control paints all of itself, so Qt need not paint the window's
    // background under it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    form.IncludeControl(image);
}

// Drawing on the picture invalidates once per cell of the palette grid.
// The control is painted once, when the message loop next runs: a Repaint
// before then has painted what changed and leaves it nothing to do.
void QtImageWindow::Invalidate()
{
    invalid_ = true;
    if (queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued_ = false;
            if (invalid_)
                Repaint();
        },
        Qt::QueuedConnection);
}

// Paints only the pixels that differ from what the control shows, so that
// an entry with the picture or table of the one before costs no drawing and
// nothing sent to the display.
void QtImageWindow::Repaint()
{
    invalid_ = false;
    const QRect changed = ChangedOnScreen();
    if (!changed.isEmpty())
        repaint(ToLogicalArea(changed));
}

bool QtImageWindow::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // The control shows its picture unscaled in device pixels from its
    // top-left corner, so the device pixel under the point is the picture's.
    const auto* help = static_cast<QHelpEvent*>(event);
    const qreal scale = DeviceScale(*this);
    const std::string hint = image_.HintAt(qFloor(help->pos().x() * scale), qFloor(help->pos().y() * scale));
    if (hint.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), FromLocalBytes(hint), this);
    }
    return true;
}

void QtImageWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const View view = CurrentView();
    Draw(painter, view);
    // While a change waits to be shown this may be a picture taken of the
    // control rather than the screen: what the screen shows is then left
    // as it was known.
    if (!invalid_)
        Remember(view, ToDeviceArea(event->rect()));
}

QSize QtImageWindow::DeviceSize() const
{
    const qreal scale = DeviceScale(*this);
    return QSize(std::min(image_.Width, qFloor(width() * scale)), std::min(image_.Height, qFloor(height() * scale)));
}

QRect QtImageWindow::ToLogicalArea(const QRect& device) const
{
    const qreal scale = DeviceScale(*this);
    return QRect(QPoint(qFloor(device.left() / scale), qFloor(device.top() / scale)),
                 QPoint(qCeil((device.right() + 1) / scale) - 1, qCeil((device.bottom() + 1) / scale) - 1));
}

QRect QtImageWindow::ToDeviceArea(const QRect& logical) const
{
    const qreal scale = DeviceScale(*this);
    const QRect device(QPoint(qFloor(logical.left() * scale), qFloor(logical.top() * scale)),
                       QPoint(qCeil((logical.right() + 1) * scale) - 1, qCeil((logical.bottom() + 1) * scale) - 1));
    return device & QRect(QPoint(0, 0), DeviceSize());
}

QtImageWindow::View QtImageWindow::CurrentView() const
{
    View view;
    const TGraphic* graphic = image_.Picture.Graphic();
    const Raster* pixels = graphic != nullptr ? graphic->DisplayPixels() : nullptr;
    if (pixels == nullptr || pixels->Empty())
        return view;
    view.pixels = pixels;
    view.layout.hasPixels = true;
    // Qt copies opaque pixels rather than blend them.
    view.layout.opaque = graphic->Opaque();
    const QSize size = DeviceSize();
    view.layout.visible =
        QRect(0, 0, std::min(pixels->Width(), size.width()), std::min(pixels->Height(), size.height()));
    return view;
}

void QtImageWindow::Draw(QPainter& painter, const View& view) const
{
    // The window's background wherever the picture does not cover it: all
    // of a unit of Qt's that the picture covers only in part, which the
    // picture then paints over.
    const qreal scale = DeviceScale(*this);
    QRegion background(rect());
    if (view.layout.opaque)
        background -=
            QRect(0, 0, qFloor(view.layout.visible.width() / scale), qFloor(view.layout.visible.height() / scale));
    for (const QRect& part : background)
        painter.fillRect(part, palette().brush(backgroundRole()));
    if (view.pixels != nullptr) {
        // The picture's own buffer, wrapped without a copy, one pixel to a
        // device pixel.
        const Raster& pixels = *view.pixels;
        QImage picture(reinterpret_cast<const uchar*>(pixels.Row(0)), pixels.Width(), pixels.Height(),
                       qsizetype(pixels.Width()) * 4,
                       view.layout.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        picture.setDevicePixelRatio(scale);
        painter.drawImage(QPointF(0, 0), picture, QRectF(view.layout.visible));
    }
}

// Keeps the pixels just painted, within the control's visible part, to tell
// later what has changed since.
void QtImageWindow::Remember(const View& view, const QRect& painted)
{
    const QSize size = DeviceSize();
    if (!painted.contains(QRect(QPoint(0, 0), size)) && shown_ != view.layout) {
        // Part of the control shows another layout than the rest.
        shown_.reset();
        return;
    }
    shown_ = view.layout;
    if (view.pixels == nullptr)
        return;
    if (shownPixels_.size() != size)
        shownPixels_ = QImage(size, QImage::Format_ARGB32);
    const QRect part = painted & view.layout.visible;
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::memcpy(shownPixels_.scanLine(y) + part.left() * 4, view.pixels->Row(y) + part.left(),
                    std::size_t(part.width()) * 4);
}

// The smallest rectangle, in device pixels, that holds every pixel of the
// control that would change if it were painted now: none when nothing would, all of the
// control when the picture's place, kind or presence has changed.
QRect QtImageWindow::ChangedOnScreen() const
{
    const View view = CurrentView();
    if (shown_ != view.layout)
        return QRect(QPoint(0, 0), DeviceSize());
    if (view.pixels == nullptr)
        return {};
    const int width = view.layout.visible.width();
    int top = -1, bottom = -1, left = width, right = -1;
    for (int y = 0; y < view.layout.visible.height(); ++y) {
        const std::uint32_t* now = view.pixels->Row(y);
        const auto* before = reinterpret_cast<const std::uint32_t*>(shownPixels_.constScanLine(y));
        if (std::memcmp(now, before, std::size_t(width) * 4) == 0)
            continue;
        int first = 0;
        while (now[first] == before[first])
            ++first;
        int last = width - 1;
        while (now[last] == before[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
