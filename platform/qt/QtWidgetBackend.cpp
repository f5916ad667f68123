// The widget backend on Qt Widgets: native windows for forms, buttons and
// image controls, the save dialog, the error box and the message loop.

#include "AppIcon.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "NativeWidgets.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace {

QString FromLocalBytes(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// COLOR_BTNFACE, the index of the one system colour that the window uses;
// the style palette holds it as the button colour.
constexpr TColor SystemColorButtonFace = 15;

// A system colour is a role of the style's palette, which the widget reads
// each time it paints; any other colour is set as the window role.
void SetBackground(QWidget& widget, TColor color)
{
    widget.setAutoFillBackground(true);
    if (IsSystemColor(color)) {
        widget.setBackgroundRole((color & 0xFF) == SystemColorButtonFace ? QPalette::Button : QPalette::Window);
        return;
    }
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget.setPalette(palette);
    widget.setBackgroundRole(QPalette::Window);
}

QFont FontOf(const TFont& face)
{
    QFont font(QString::fromStdString(face.Name));
    font.setPixelSize(face.Height);
    // Where the face is not installed, the nearest sans face stands in.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Paints nothing itself: it only carries a control's position on the form.
class FormWindow final : public QWidget, public NativeWindow {
public:
    explicit FormWindow(TForm& form) : form_(form)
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

    QWidget* Client() const { return client_; }

    // Keeps room for every control: past their right and bottom edges the
    // client area must scroll.
    void IncludeControl(const TControl& control)
    {
        contentSize_ = contentSize_.expandedTo(QSize(control.Left + control.Width, control.Top + control.Height));
        client_->setMinimumSize(contentSize_);
    }

    void Show() override
    {
        if (!shown_) {
            shown_ = true;
            resize(form_.Width, form_.Height);
            move(form_.Left, form_.Top);
        }
        show();
        FitOuterSize();
        // A window manager reports its frame only once it has framed the window.
        QTimer::singleShot(100, this, [this] { FitOuterSize(); });
    }

    void SetText(const std::string& text) override { setWindowTitle(FromLocalBytes(text)); }
    void Invalidate() override { update(); }
    void Repaint() override { repaint(); }
    void SetFocus() override
    {
        activateWindow();
        setFocus();
    }

private:
    // The stored size is the outer one, frame and title bar included.
    void FitOuterSize()
    {
        const QSize frame = frameGeometry().size() - geometry().size();
        if (frame == frame_)
            return;
        frame_ = frame;
        resize(form_.Width - frame.width(), form_.Height - frame.height());
    }

    TForm& form_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* client_ = nullptr;
    QSize contentSize_;
    QSize frame_{0, 0};
    bool shown_ = false;
};

class ButtonWindow final : public QPushButton, public NativeWindow {
public:
    ButtonWindow(TButton& button, FormWindow& form) : QPushButton(form.Client()), button_(button)
    {
        setObjectName(QString::fromStdString(button.Name));
        setText(FromLocalBytes(button.Caption));
        setToolTip(FromLocalBytes(button.Hint));
        setGeometry(button.Left, button.Top, button.Width, button.Height);
        setAutoDefault(false);
        setDefault(false);
        setFocusPolicy(button.TabOrder >= 0 ? Qt::StrongFocus : Qt::NoFocus);
        connect(this, &QPushButton::clicked, this, [this] { button_.Click(); });
        form.IncludeControl(button);
    }

    void Show() override { show(); }
    void SetText(const std::string& text) override { setText(FromLocalBytes(text)); }
    void Invalidate() override { update(); }
    void Repaint() override { repaint(); }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }

protected:
    // Enter presses a focused button as the space bar does.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    TButton& button_;
};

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

// Copies the part of an opaque picture into the image, as drawing it would,
// with stores that pass the caches by: the X server reads the image from
// another processor, whose cached copy of it would otherwise be fetched back
// line by line before each line is overwritten.
void StreamRows(const Raster& pixels, const QRect& part, QImage& image)
{
    // Once for the whole image: each scanLine() would ask whether to detach.
    std::uint8_t* const first = image.bits();
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const std::uint32_t* from = pixels.Row(y) + part.left();
        auto* to = reinterpret_cast<std::uint32_t*>(first + std::size_t(y) * image.bytesPerLine()) + part.left();
        int count = part.width();
#if defined(__SSE2__)
        for (; count > 0 && (reinterpret_cast<std::uintptr_t>(to) & 15) != 0; --count)
            *to++ = *from++;
        for (; count >= 4; count -= 4, from += 4, to += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#endif
        std::memcpy(to, from, std::size_t(count) * 4);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Shows a control's pixels on an X display through shared memory segments of
// its own, which take turns. Qt's backing store has one segment for the whole
// window and waits for the X server before it paints over a region it showed
// last, a round trip for each repaint of the same control; here a segment is
// waited for only when nothing has come from the server since its last use,
// three repaints before.
class SharedMemoryScreen {
public:
    // None where the display is not an X server on this machine with
    // shared memory and 32-bit pixels of depth 24 (Qt's RGB32).
    static std::unique_ptr<SharedMemoryScreen> Open(QWidget& control)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr)
            return nullptr;
        xcb_connection_t* connection = x11->connection();
        const xcb_window_t window = xcb_window_t(control.window()->winId());
        const xcb_setup_t* setup = xcb_get_setup(connection);
        bool rgb32 = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        bool formatFound = false;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem > 0; xcb_format_next(&format))
            if (format.data->depth == 24)
                formatFound = format.data->bits_per_pixel == 32;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        rgb32 = rgb32 && formatFound && geometry != nullptr && geometry->depth == 24;
        std::free(geometry);
        // A request of an extension that the server lacks would end the connection.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
        if (!rgb32 || extension == nullptr || !extension->present)
            return nullptr;
        auto screen = std::unique_ptr<SharedMemoryScreen>(new SharedMemoryScreen(connection, window, control.size()));
        for (Segment& segment : screen->segments_)
            if (!screen->Attach(segment))
                return nullptr;
        return screen;
    }

    ~SharedMemoryScreen()
    {
        for (Segment& segment : segments_) {
            if (segment.attached)
                xcb_shm_detach(connection_, segment.id);
            if (segment.pixels != nullptr)
                shmdt(segment.pixels);
        }
        if (gc_ != 0)
            xcb_free_gc(connection_, gc_);
        xcb_flush(connection_);
    }

    // Paints the control's part `changed` into a segment with `draw` (given
    // it as an RGB32 image of the control's size) and shows it where the
    // control is visible in its window. False when the control has another
    // size than the segments, which then show nothing.
    template <typename Draw>
    bool Show(QWidget& control, const QRect& changed, Draw draw)
    {
        if (control.size() != size_ || xcb_window_t(control.window()->winId()) != window_)
            return false;
        Segment& segment = segments_[next_];
        next_ = (next_ + 1) % segments_.size();
        Settle(segment);
        QImage surface(segment.pixels, size_.width(), size_.height(), qsizetype(size_.width()) * 4,
                       QImage::Format_RGB32);
        draw(surface);
        const QPoint origin = control.mapTo(control.window(), QPoint(0, 0));
        for (const QRect& part : control.visibleRegion() & changed)
            segment.lastPut =
                xcb_shm_put_image(connection_, window_, gc_, std::uint16_t(size_.width()),
                                  std::uint16_t(size_.height()), std::uint16_t(part.x()), std::uint16_t(part.y()),
                                  std::uint16_t(part.width()), std::uint16_t(part.height()),
                                  std::int16_t(origin.x() + part.x()), std::int16_t(origin.y() + part.y()), 24,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.id, 0)
                    .sequence;
        segment.busy = true;
        xcb_flush(connection_);
        return true;
    }

private:
    struct Segment {
        xcb_shm_seg_t id = 0;
        std::uint8_t* pixels = nullptr;
        bool attached = false;
        bool busy = false;         // shown, and not known to be read yet
        unsigned int lastPut = 0;  // the sequence number of its last request
    };

    SharedMemoryScreen(xcb_connection_t* connection, xcb_window_t window, QSize size)
        : connection_(connection), window_(window), size_(size)
    {
        gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    }

    bool Attach(Segment& segment)
    {
        const int shmid = shmget(IPC_PRIVATE, std::size_t(size_.width()) * size_.height() * 4, IPC_CREAT | 0600);
        if (shmid == -1)
            return false;
        void* pixels = shmat(shmid, nullptr, 0);
        if (pixels == reinterpret_cast<void*>(-1)) {
            shmctl(shmid, IPC_RMID, nullptr);
            return false;
        }
        segment.pixels = static_cast<std::uint8_t*>(pixels);
        segment.id = xcb_generate_id(connection_);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment.id, std::uint32_t(shmid), 0));
        // Attached, the segment lives until both sides let it go.
        shmctl(shmid, IPC_RMID, nullptr);
        segment.attached = error == nullptr;
        std::free(error);
        return segment.attached;
    }

    // Waits, if it must, until the server has read the segment. Any answer
    // or event of a later request tells that it has, and the window's
    // caption changes bring events for each entry: only without one does
    // this ask the server and wait.
    void Settle(Segment& segment)
    {
        if (!segment.busy)
            return;
        segment.busy = false;
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection_, segment.lastPut, &reply, &error) == 0)
            std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        std::free(reply);
        std::free(error);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    QSize size_;
    xcb_gcontext_t gc_ = 0;
    std::array<Segment, 3> segments_;
    std::size_t next_ = 0;
};

class ImageWindow final : public QWidget, public NativeWindow {
public:
    ImageWindow(TImage& image, FormWindow& form) : QWidget(form.Client()), image_(image)
    {
        setObjectName(QString::fromStdString(image.Name));
        setGeometry(image.Left, image.Top, image.Width, image.Height);
        setFocusPolicy(Qt::NoFocus);
        // The control paints all of itself, so Qt need not paint the window's
        // background under it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        form.IncludeControl(image);
    }

    void Show() override { show(); }
    void SetText(const std::string&) override {}
    // Drawing on the picture invalidates once per cell of the palette grid.
    // The control is painted once, when the message loop next runs: a
    // Repaint before then has painted what changed and leaves it nothing to do.
    void Invalidate() override
    {
        invalid_ = true;
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                if (!invalid_)
                    return;
                invalid_ = false;
                const QRect changed = ChangedOnScreen();
                if (!changed.isEmpty())
                    repaint(changed);
            },
            Qt::QueuedConnection);
    }
    // Paints only the pixels that differ from what the control shows, so
    // that an entry with the picture or table of the one before costs no
    // drawing and nothing sent to the display.
    void Repaint() override
    {
        invalid_ = false;
        const QRect changed = ChangedOnScreen();
        if (changed.isEmpty())
            return;
        if (ShowDirectly(changed)) {
            Remember(CurrentView(), changed);
            // The window's own copy follows when the message loop next runs.
            update(changed);
            return;
        }
        repaint(changed);
    }
    void SetFocus() override {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        // The control shows its picture unscaled from its top-left corner,
        // so the widget's point is the picture's pixel.
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::string hint = image_.HintAt(help->pos().x(), help->pos().y());
        if (hint.empty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), FromLocalBytes(hint), this);
        }
        return true;
    }

    // The window exists once the control is shown: the display's segments
    // are set up then, not in the first walk.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        OpenScreen();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const View view = CurrentView();
        Draw(painter, view);
        // While a change waits to be shown this may be a picture taken of
        // the control rather than the screen: what the screen shows is then
        // left as it was known.
        if (!invalid_)
            Remember(view, event->rect());
    }

private:
    // Where the picture lies on the control, and how it is drawn there.
    struct Layout {
        bool hasPixels = false;
        QRect visible;
        bool opaque = false;

        friend bool operator==(const Layout&, const Layout&) = default;
    };
    // What the control shows: the picture's pixels, if any, over the part
    // of the control that they cover.
    struct View {
        const Raster* pixels = nullptr;
        QRect visible;
        bool opaque = false;

        Layout Placed() const { return {pixels != nullptr, visible, opaque}; }
    };

    View CurrentView() const
    {
        View view;
        const TGraphic* graphic = image_.Picture.Graphic();
        const Raster* pixels = graphic != nullptr ? graphic->DisplayPixels() : nullptr;
        if (pixels == nullptr || pixels->Empty())
            return view;
        view.pixels = pixels;
        // Qt copies opaque pixels rather than blend them.
        view.opaque = graphic->Opaque();
        view.visible = QRect(0, 0, std::min(pixels->Width(), width()), std::min(pixels->Height(), height()));
        return view;
    }

    void Draw(QPainter& painter, const View& view) const
    {
        // The window's background wherever the picture does not cover it.
        QRegion background(rect());
        if (view.opaque)
            background -= view.visible;
        for (const QRect& part : background)
            painter.fillRect(part, palette().brush(backgroundRole()));
        if (view.pixels != nullptr) {
            // The picture's own buffer, wrapped without a copy.
            const Raster& pixels = *view.pixels;
            const QImage picture(reinterpret_cast<const uchar*>(pixels.Row(0)), pixels.Width(), pixels.Height(),
                                 qsizetype(pixels.Width()) * 4,
                                 view.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
            painter.drawImage(view.visible.topLeft(), picture, view.visible);
        }
    }

    void OpenScreen()
    {
        if (screenTried_)
            return;
        screenTried_ = true;
        screen_ = SharedMemoryScreen::Open(*this);
    }

    // Shows the part `changed` straight on the display where it can, so
    // that a repaint need not wait for the display's copy of the window.
    bool ShowDirectly(const QRect& changed)
    {
        if (!isVisible())
            return false;
        OpenScreen();
        const View view = CurrentView();
        return screen_ != nullptr && screen_->Show(*this, changed, [&](QImage& surface) {
            if (view.opaque && view.visible.contains(changed)) {
                StreamRows(*view.pixels, changed, surface);
                return;
            }
            QPainter painter(&surface);
            painter.setClipRect(changed);
            Draw(painter, view);
        });
    }

    // Keeps the pixels just painted, within the control's visible part, to
    // tell later what has changed since.
    void Remember(const View& view, const QRect& painted)
    {
        if (!painted.contains(rect()) && shown_ != view.Placed()) {
            // Part of the control shows another layout than the rest.
            shown_.reset();
            return;
        }
        shown_ = view.Placed();
        if (view.pixels == nullptr)
            return;
        if (shownPixels_.size() != size())
            shownPixels_ = QImage(size(), QImage::Format_ARGB32);
        const QRect part = painted & view.visible;
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(shownPixels_.scanLine(y) + part.left() * 4, view.pixels->Row(y) + part.left(),
                        std::size_t(part.width()) * 4);
    }

    // The smallest rectangle that holds every pixel of the control that
    // would change if it were painted now: none when nothing would, all of
    // the control when the picture's place, kind or presence has changed.
    QRect ChangedOnScreen() const
    {
        const View view = CurrentView();
        if (shown_ != view.Placed())
            return rect();
        if (view.pixels == nullptr)
            return {};
        const int width = view.visible.width();
        int top = -1, bottom = -1, left = width, right = -1;
        for (int y = 0; y < view.visible.height(); ++y) {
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

    TImage& image_;
    bool invalid_ = false;         // changed since last painted
    bool queued_ = false;          // an update waits for the message loop
    std::optional<Layout> shown_;  // none while unknown or not one layout throughout
    QImage shownPixels_;           // the picture's pixels as last painted, within shown_->visible
    std::unique_ptr<SharedMemoryScreen> screen_;
    bool screenTried_ = false;
};

class QtWidgetBackend final : public WidgetBackend {
public:
    void Initialize(const std::string& applicationTitle) override
    {
        if (QApplication::instance() == nullptr) {
            // The form scales itself to the screen's density, and draws its
            // pictures and grids in device pixels: Qt must not scale again.
            qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
            // The program reads no command line, so Qt gets none either.
            static int argc = 1;
            static char name[] = "palette-viewer";
            static char* argv[] = {name, nullptr};
            application_ = std::make_unique<QApplication>(argc, argv);
        }
        QApplication::setApplicationName(FromLocalBytes(applicationTitle));
        // Every window and the task-bar entry show it unless they have their own.
        QApplication::setWindowIcon(MainIcon());
    }

    int ScreenPixelsPerInch() override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 96;
    }

    int DigitHeight(const TFont& font) override
    {
        return QFontMetrics(FontOf(font)).size(Qt::TextSingleLine, QStringLiteral("0")).height();
    }

    std::unique_ptr<NativeWindow> CreateFormWindow(TForm& form) override { return std::make_unique<FormWindow>(form); }

    std::unique_ptr<NativeWindow> CreateButtonWindow(TButton& button, NativeWindow& form) override
    {
        return std::make_unique<ButtonWindow>(button, static_cast<FormWindow&>(form));
    }

    std::unique_ptr<NativeWindow> CreateImageWindow(TImage& image, NativeWindow& form) override
    {
        return std::make_unique<ImageWindow>(image, static_cast<FormWindow&>(form));
    }

    void RunMessageLoop() override { QApplication::exec(); }
    // Qt must go before the program's static objects do.
    void Finalize() override { application_.reset(); }

    bool ExecuteSaveDialog(TSaveDialog& dialog) override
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
            // Qt puts in an "All Files (*)" type of its own; with no filter
            // the dialog offers no list of file types at all.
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

    void ShowErrorBox(const std::string& title, const std::string& text) override
    {
        QMessageBox box(QMessageBox::Critical, FromLocalBytes(title), FromLocalBytes(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.setObjectName(QStringLiteral("ErrorBox"));
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace

WidgetBackend& TheWidgetBackend()
{
    static QtWidgetBackend backend;
    return backend;
}
