// A form's native window: a top-level widget whose controls sit on a client
// surface inside a scroll area. It paints nothing itself.
#pragma once

#include "NativeWidgets.h"

#include <QSize>
#include <QWidget>

#include <string>

class QScrollArea;
class TControl;
class TForm;

class QtFormWindow final : public QWidget, public NativeWindow {
public:
    explicit QtFormWindow(TForm& form);

    // The surface that the controls' widgets are children of.
    QWidget* Client() const { return client_; }

    // Keeps room for every control: past their right and bottom edges the
    // client area must scroll.
    void IncludeControl(const TControl& control);

    void Show() override;
    void SetText(const std::string& text) override;
    void Invalidate() override { update(); }
    void Repaint() override { repaint(); }
    void SetFocus() override;

protected:
    // Local files and folders are taken, and handed to the form once the
    // drop is over; any other drop is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The stored size is the outer one, frame and title bar included.
    void FitOuterSize();

    TForm& form_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* client_ = nullptr;
    QSize contentSize_;
    QSize frame_{0, 0};
    bool shown_ = false;
};
