// An image control's native window: it paints the picture's own pixels over
// the form's colour, only where they differ from what it shows, and shows
// the control's hint where the pointer rests.
#pragma once

#include "NativeWidgets.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>
#include <string>

class QtFormWindow;
class Raster;

class QtImageWindow final : public QWidget, public NativeWindow {
public:
    QtImageWindow(TImage& image, QtFormWindow& form);

    void Show() override { show(); }
    void SetText(const std::string&) override {}
    void Invalidate() override;
    void Repaint() override;
    void SetFocus() override {}

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the picture lies on the control, and how it is drawn there.
    struct Layout {
        bool hasPixels = false;
        QRect visible;  // the part of the control that the picture covers, in device pixels
        bool opaque = false;

        friend bool operator==(const Layout&, const Layout&) = default;
    };
    // What the control shows: the picture's pixels, if any, laid out.
    struct View {
        const Raster* pixels = nullptr;
        Layout layout;
    };

    View CurrentView() const;
    void Draw(QPainter& painter, const View& view) const;
    void Remember(const View& view, const QRect& painted);
    QRect ChangedOnScreen() const;

    // The control's size in device pixels, which the picture is laid out
    // in, and a part of it in Qt's units and back, rounded outwards.
    QSize DeviceSize() const;
    QRect ToLogicalArea(const QRect& device) const;
    QRect ToDeviceArea(const QRect& logical) const;

    TImage& image_;
    bool invalid_ = false;         // changed since last painted
    bool queued_ = false;          // an update waits for the message loop
    std::optional<Layout> shown_;  // none while unknown or not one layout throughout
    QImage shownPixels_;           // the picture's pixels as last painted, within shown_->visible
};
