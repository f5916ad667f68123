#include "QtFormWindow.h"

#include "Forms.h"
#include "QtWindow.h"

#include <QApplication>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

QtFormWindow::QtFormWindow(TForm& form) : form_(form)
{
    setObjectName(QString::fromStdString(form.Name));
    setWindowTitle(FromLocalBytes(form.Caption()));

    // What task bars read for the window's group: WM_CLASS takes its
    // class from the application name, and the icon name goes with it.
    setWindowIconText(QApplication::applicationName());

    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ToQColor(form.Font.Color));
    palette.setColor(QPalette::ButtonText, ToQColor(form.Font.Color));
    setPalette(palette);
    setFont(FontOf(form.Font));

    // The controls sit on a client surface inside a scroll area, so a
    // window smaller than its controls scrolls rather than clips. The
    // scroll area is no stop of Tab: only the buttons take the focus.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("ClientArea"));
    scrollArea_->setWidget(client_);
    for (QWidget* surface :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(scrollArea_), scrollArea_->viewport(), client_})
        SetBackground(*surface, form.Color);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
}

void QtFormWindow::IncludeControl(const TControl& control)
{
    const QRect placed = LogicalRect(control.Left, control.Top, control.Width, control.Height);
    contentSize_ = contentSize_.expandedTo(QSize(placed.right() + 1, placed.bottom() + 1));
    client_->setMinimumSize(contentSize_);
}

void QtFormWindow::Show()
{
    if (!shown_) {
        shown_ = true;
        resize(ToLogical(form_.Width), ToLogical(form_.Height));
        move(ToLogical(form_.Left), ToLogical(form_.Top));
    }
    show();
    FitOuterSize();
    // A window manager reports its frame only once it has framed the window.
    QTimer::singleShot(100, this, [this] { FitOuterSize(); });
}

void QtFormWindow::SetText(const std::string& text)
{
    setWindowTitle(FromLocalBytes(text));
}

void QtFormWindow::SetFocus()
{
    activateWindow();
    setFocus();
}

void QtFormWindow::FitOuterSize()
{
    // A compositor that keeps every window full screen, or a user who has
    // maximized it, has the last word on its size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame == frame_)
        return;
    frame_ = frame;
    resize(ToLogical(form_.Width) - frame.width(), ToLogical(form_.Height) - frame.height());
}
