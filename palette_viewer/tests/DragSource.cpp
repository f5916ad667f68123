// A drag source of the real-window test's own, standing in for a file
// manager: a small window at the screen's top-left corner that, when the
// mouse is pressed on it, drags the local files named on its command line
// over XDND, and prints the action that the drop target took. It ends a
// few seconds after the drop.
//   drag-source FILE...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource final : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls))
    {
        setWindowTitle(QStringLiteral("drag-source"));
        setGeometry(0, 0, 100, 100);
    }

protected:
    void mousePressEvent(QMouseEvent* /*event*/) override
    {
        auto* data = new QMimeData;  // the drag owns it
        data->setUrls(urls_);
        // On the heap, as Qt asks: a target may read the data after exec
        // returns, and Qt deletes the drag once that is over.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction ? "copied" : "refused");
        std::fflush(stdout);
        // The target reads the files from the source after the drop, as
        // from a file manager that stays open: not gone at once.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int k = 1; k < argc; ++k)
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[k])));
    DragSource source(urls);
    source.show();
    return QApplication::exec();
}
