#include "QtFormWindow.h"

#include "Forms.h"
#include "QtWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <string>
#include <vector>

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
    // The window opens on the screen that holds its stored place, and every
    // control takes that screen's scale, whichever screen is the primary.
    if (QScreen* screen = FormScreen(form.Left, form.Top))
        setScreen(screen);
    setFont(FontOf(*this, form.Font));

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
    // The controls take no drops, so a drop anywhere on the window reaches it.
    setAcceptDrops(static_cast<bool>(form.OnDropFiles));
}

namespace {

// The local files and folders that a drop carries, in its order, as the
// file routines take paths; web addresses and text have none.
std::vector<std::string> LocalPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

}  // namespace

void QtFormWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void QtFormWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void QtFormWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    // Load may show an error box: the drag's source is told of the drop
    // first, rather than kept waiting for as long as the walk and the box.
    QTimer::singleShot(0, this, [this, paths = std::move(paths)] { form_.DropFiles(paths); });
}

void QtFormWindow::IncludeControl(const TControl& control)
{
    const QRect placed = LogicalRect(*this, control.Left, control.Top, control.Width, control.Height);
    contentSize_ = contentSize_.expandedTo(QSize(placed.right() + 1, placed.bottom() + 1));
    client_->setMinimumSize(contentSize_);
}

void QtFormWindow::Show()
{
    if (!shown_) {
        shown_ = true;
        resize(ToLogical(*this, form_.Width), ToLogical(*this, form_.Height));
        if (const QScreen* screen = this->screen())
            move(LogicalPlace(*screen, form_.Left, form_.Top));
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
    resize(ToLogical(*this, form_.Width) - frame.width(), ToLogical(*this, form_.Height) - frame.height());
}
