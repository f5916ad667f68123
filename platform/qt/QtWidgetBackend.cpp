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
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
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

// The status of a start without a window system: a usage error, not a
// crash.
constexpr int NoWindowSystemStatus = 2;

// Why no window can open before Qt is asked, where that is plain: Qt would
// abort instead, with a page of text.
std::optional<std::string> NoDisplayToOpen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool windowSystem = platform.isEmpty() || platform.startsWith("wayland") || platform.startsWith("xcb");
    if (windowSystem && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("DISPLAY"))
        return "no display to open a window on (WAYLAND_DISPLAY and DISPLAY are unset)";
    return std::nullopt;
}

// What Qt says while it starts; shown as it comes once Qt has started, or
// its first line in the one line of a start that fails.
std::vector<std::pair<QtMsgType, QString>> startMessages;
std::string startTitle;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        startMessages.emplace_back(type, message);
        return;
    }
    // Qt aborts once this returns; the user gets one line and a status.
    QString reason = startMessages.empty() ? message : startMessages.front().second;
    reason = reason.section(QLatin1Char('\n'), 0, 0).trimmed();
    std::fprintf(stderr, "%s: no window system could be started (%s)\n", startTitle.c_str(),
                 reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(NoWindowSystemStatus);
}

std::unique_ptr<QApplication> StartApplication(const std::string& title, int& argc, char** argv)
{
    startTitle = title;
    const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const auto& [type, message] : startMessages)
        previous(type, QMessageLogContext(), message);
    startMessages.clear();
    return application;
}

// The factor that QT_SCREEN_SCALE_FACTORS gives the screen: a list split by
// semicolons, of factors in the order of the screens or of name=factor.
qreal ScreenScaleFactor(const QScreen& screen)
{
    const QString setting = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(&screen));
    const QStringList entries = setting.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const qsizetype equals = entries[k].indexOf(QLatin1Char('='));
        if (equals < 0 ? k != index : entries[k].left(equals) != screen.name())
            continue;
        bool ok = false;
        const qreal factor = entries[k].mid(equals + 1).toDouble(&ok);
        return ok && factor > 0 ? factor : 1.0;
    }
    return 1.0;
}

}  // namespace

void QtWidgetBackend::Initialize(const std::string& applicationTitle)
{
    if (QApplication::instance() == nullptr) {
        // The form scales itself to the screen's density, and draws its
        // pictures and grids in device pixels: Qt must not scale again.
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        const std::optional<std::string> noDisplay = NoDisplayToOpen();
        if (noDisplay) {
            std::fprintf(stderr, "%s: %s\n", applicationTitle.c_str(), noDisplay->c_str());
            std::exit(NoWindowSystemStatus);
        }
        // The program reads no command line of Qt's; the only argument it
        // passes is the platform, when the user has chosen none.
        static char name[] = "palette-viewer";
        static char platformOption[] = "-platform";
        static char platforms[] = "wayland;xcb";
        static char* argv[] = {name, platformOption, platforms, nullptr};
        static int argc = 1;
        // Where a compositor runs, its own window is crisp at any scale;
        // through Xwayland it would be stretched. X is the fallback.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            argc = 3;
        application_ = StartApplication(applicationTitle, argc, argv);
    }
    QApplication::setApplicationName(FromLocalBytes(applicationTitle));
    // The desktop entry's id: Wayland compositors match the window to its
    // launcher and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(PALETTE_VIEWER_DESKTOP_ID));
    // Every window and the task-bar entry show it unless they have their own.
    QApplication::setWindowIcon(MainIcon());
}

// The density in device pixels per inch, whatever makes the screen denser:
// Xft.dpi on X, the output's scale on Wayland, QT_SCALE_FACTOR and
// QT_SCREEN_SCALE_FACTORS anywhere, each multiplying the others.
int QtWidgetBackend::ScreenPixelsPerInch(const TForm& form)
{
    const QScreen* screen = FormScreen(form.Left, form.Top);
    if (screen == nullptr)
        return 96;
    // Qt divides the density that it reports by a screen's own factor,
    // which its scale holds too.
    return qRound(screen->logicalDotsPerInchY() * ScreenScaleFactor(*screen) * screen->devicePixelRatio());
}

// A whole number of device pixels, as the text extent of the Windows
// build's GDI is: the font's line height, at its height in device pixels.
int QtWidgetBackend::DigitHeight(const TFont& font)
{
    return QFontMetrics(DeviceFontOf(font)).height();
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
