#include "QtWidgetBackend.h"

#include "AppIcon.h"
#include "Dialogs.h"
#include "Forms.h"
#include "QtButtonWindow.h"
#include "QtFormWindow.h"
#include "QtImageWindow.h"
#include "QtWindow.h"

#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <cstdint>
#include <vector>

namespace {

// The application's icon, "MAINICON" in a Windows build, at each size a
// desktop asks for.
QIcon MainIcon()
{
    QIcon icon;
    for (const int size : AppIconSizes) {
        const std::vector<std::uint32_t> pixels = DrawAppIcon(size);
        const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), size, size, size * 4,
                             QImage::Format_ARGB32);
        // The copy owns its pixels; the vector goes at the end of the loop.
        icon.addPixmap(QPixmap::fromImage(picture.copy()));
    }
    return icon;
}

}  // namespace

void QtWidgetBackend::Initialize(const std::string& applicationTitle)
{
    if (QApplication::instance() == nullptr) {
        // The form scales itself to the screen's density, and draws its
        // pictures and grids in device pixels: Qt must not scale again.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        // The command line is the program's own (what Load walks), so Qt
        // gets none: a picture named -style must not restyle the window.
        static int argc = 1;
        static char name[] = "palette-viewer";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setApplicationName(FromLocalBytes(applicationTitle));
    // Every window and the task-bar entry show it unless they have their own.
    QApplication::setWindowIcon(MainIcon());
}

int QtWidgetBackend::ScreenPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int QtWidgetBackend::DigitHeight(const TFont& font)
{
    return QFontMetrics(FontOf(font)).size(Qt::TextSingleLine, QStringLiteral("0")).height();
}

std::unique_ptr<NativeWindow> QtWidgetBackend::CreateFormWindow(TForm& form)
{
    return std::make_unique<QtFormWindow>(form);
}

std::unique_ptr<NativeWindow> QtWidgetBackend::CreateButtonWindow(TButton& button, NativeWindow& form)
{
    return std::make_unique<QtButtonWindow>(button, static_cast<QtFormWindow&>(form));
}

std::unique_ptr<NativeWindow> QtWidgetBackend::CreateImageWindow(TImage& image, NativeWindow& form)
{
    return std::make_unique<QtImageWindow>(image, static_cast<QtFormWindow&>(form));
}

void QtWidgetBackend::RunMessageLoop()
{
    QApplication::exec();
}

// Qt must go before the program's static objects do.
void QtWidgetBackend::Finalize()
{
    application_.reset();
}

bool QtWidgetBackend::ExecuteSaveDialog(TSaveDialog& dialog)
{
    QFileDialog fileDialog(QApplication::activeWindow(), FromLocalBytes(dialog.Title),
                           FromLocalBytes(dialog.InitialDir), FromLocalBytes(dialog.Filter));
    fileDialog.setObjectName(QStringLiteral("SaveDialog"));
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog behaves the same on every desktop and can be driven from tests.
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if (!dialog.OverwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    fileDialog.setOptions(options);
    fileDialog.setDefaultSuffix(FromLocalBytes(dialog.DefaultExt));
    if (dialog.Filter.empty()) {
        // Qt puts in an "All Files (*)" type of its own; with no filter the
        // dialog offers no list of file types at all.
        for (const char* name : {"fileTypeLabel", "fileTypeCombo"})
            if (auto* widget = fileDialog.findChild<QWidget*>(QLatin1String(name)))
                widget->hide();
    }
    if (!dialog.FileName.empty())
        fileDialog.selectFile(FromLocalBytes(dialog.FileName));
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return false;
    dialog.FileName = QFile::encodeName(fileDialog.selectedFiles().first()).toStdString();
    return true;
}

void QtWidgetBackend::ShowErrorBox(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, FromLocalBytes(title), FromLocalBytes(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

WidgetBackend& TheWidgetBackend()
{
    static QtWidgetBackend backend;
    return backend;
}
