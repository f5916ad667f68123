#include "Unit1.h"

#include "BitmapBytes.h"
#include "PipeWatchdog.h"
#include "TemporaryFolder.h"
#include "TestNames.h"
#include "ViewerFolder.h"
#include "ViewerWindowTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace BitmapBytes;

// Failures show texts, not UTF-16 code units. Found by argument lookup, so global.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using TestNames::PrintTo;

enum class DialogAnswer { Confirm, Cancel };

// What the save dialog showed when it opened, and how it went.
struct DialogSeen {
    bool opened = false;
    QString title;
    QString typedName;     // the file-name field as it opened
    QString selectedFile;  // the path that the field and folder make up, when the field is not empty
    bool typingGoesToTheNameField = false;
    bool fileTypesShown = true;
    QString defaultSuffix;
    QFileDialog::Options options;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    Qt::WindowModality modality = Qt::NonModal;
    bool sizeGripEnabled = false;
    bool stayedOpen = false;  // the answer did not close it
    QString laterWindow;      // a question, warning or error box that came up after the answer
};

// Answers the real save dialog from inside its own loop, as a user would:
// replaces the text of the focused file-name field and presses Enter, or
// presses Cancel. Anything still open after the answer is noted and closed,
// so a test never hangs on a dialog.
class SaveDialogUser {
public:
    explicit SaveDialogUser(DialogAnswer answer, QString typed = {}) : answer_(answer), typed_(std::move(typed))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    const DialogSeen& Seen() const { return seen_; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (answered_) {
            // Still a modal window after the answer: the same dialog, or something it raised.
            if (dialog == dialog_)
                seen_.stayedOpen = true;
            else if (auto* box = qobject_cast<QMessageBox*>(modal))
                seen_.laterWindow = box->objectName() + " | " + box->windowTitle() + " | " + box->text();
            else
                seen_.laterWindow = modal->metaObject()->className() + QStringLiteral(" | ") + modal->windowTitle();
            if (auto* modalDialog = qobject_cast<QDialog*>(modal))
                modalDialog->reject();
            else
                modal->close();
            return;
        }
        if (dialog == nullptr || dialog->objectName() != "SaveDialog")
            return;
        auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (dialog_ == nullptr) {
            dialog_ = dialog;
            Note(*dialog, nameField);
        }
        if (nameField == nullptr) {
            Answer([dialog] { dialog->reject(); });
            return;
        }
        // The offscreen platform has no window manager to make the new
        // window active; do its part, and type only once the field has the keys.
        if (!nameField->hasFocus() && ++waited_ < 200) {
            dialog->activateWindow();
            return;
        }
        if (answer_ == DialogAnswer::Cancel) {
            Answer([dialog] {
                dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
            });
            return;
        }
        Answer([nameField, typed = typed_] {
            nameField->selectAll();
            nameField->insert(typed);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(nameField, &enter);
        });
    }

    void Note(QFileDialog& dialog, QLineEdit* nameField)
    {
        seen_.opened = true;
        seen_.title = dialog.windowTitle();
        seen_.typedName = nameField ? nameField->text() : QStringLiteral("<no file-name field>");
        seen_.selectedFile = seen_.typedName.isEmpty() ? QString() : dialog.selectedFiles().value(0);
        seen_.typingGoesToTheNameField = nameField && dialog.focusWidget() == nameField;
        auto* fileTypes = dialog.findChild<QWidget*>("fileTypeCombo");
        auto* fileTypesLabel = dialog.findChild<QWidget*>("fileTypeLabel");
        seen_.fileTypesShown = (fileTypes && !fileTypes->isHidden()) || (fileTypesLabel && !fileTypesLabel->isHidden());
        seen_.defaultSuffix = dialog.defaultSuffix();
        seen_.options = dialog.options();
        seen_.acceptMode = dialog.acceptMode();
        seen_.fileMode = dialog.fileMode();
        seen_.modality = dialog.windowModality();
        seen_.sizeGripEnabled = dialog.isSizeGripEnabled();
    }

    // Run from the event queue, not from the poll: an answer may open a
    // window with a loop of its own, and the poll must go on seeing it.
    template <class Action>
    void Answer(Action action)
    {
        answered_ = true;
        QTimer::singleShot(0, dialog_, action);
    }

    DialogAnswer answer_;
    QString typed_;
    QTimer timer_;
    QFileDialog* dialog_ = nullptr;
    bool answered_ = false;
    int waited_ = 0;
    DialogSeen seen_;
};

QString Local(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

std::vector<std::uint8_t> BytesOf(const TPaletteTable& palette)
{
    const auto* first = reinterpret_cast<const std::uint8_t*>(palette.data());
    return {first, first + sizeof palette};
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The shown window with a "genew" folder for Load, a folder to save into,
// and every failure that the window would show, collected.
class SavePaletteTest : public ViewerWindowTest {
protected:
    SavePaletteTest() : ViewerWindowTest(WindowShown::Yes) {}

    void Load(const std::vector<std::uint8_t>& picture)
    {
        viewer_.PutAlone("picture.bmp", picture);
        form_->Button1->Click();
        ASSERT_TRUE(failures_.empty()) << failures_.front();
    }

    // Clicks Save Palette and answers the dialog; returns what it showed.
    DialogSeen ClickSave(DialogAnswer answer, const QString& typed = {})
    {
        SaveDialogUser user(answer, typed);
        form_->Button2->Click();
        EXPECT_TRUE(user.Seen().opened) << "no save dialog came up";
        EXPECT_FALSE(user.Seen().stayedOpen) << "the dialog did not take the answer";
        EXPECT_EQ(user.Seen().laterWindow, QString());
        return user.Seen();
    }
    DialogSeen SaveAs(const fs::path& path) { return ClickSave(DialogAnswer::Confirm, Local(path)); }

    QImage Shot(const char* control) { return window_->findChild<QWidget*>(control)->grab().toImage(); }

    ViewerFolder viewer_;
    TemporaryFolder target_;
};

TEST_F(SavePaletteTest, BeforeAnyLoadTheFileIs1024ZeroBytes)
{
    SaveAs(target_ / "empty.pal");
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(TemporaryFolder::Read(target_ / "empty.pal"), std::vector<std::uint8_t>(1024, 0));
    EXPECT_EQ(Entries(target_.Path()), std::vector<std::string>{"empty.pal"});
}

TEST_F(SavePaletteTest, EveryByteOfEveryEntryIsWrittenInMemoryOrderAndNothingElseChanges)
{
    // Non-zero reserved bytes, different in each entry.
    const auto table = DistinctTable(256, 11);
    Load(BuildBitmapFile({.width = 20, .height = 20, .colorTable = table, .pixels = IndexRows(20, 20, 0)}));
    const TPaletteTable palette = CurrentPalette;
    const QImage image1 = Shot("Image1");
    const QImage image2 = Shot("Image2");

    SaveAs(target_ / "sunset.pal");
    EXPECT_TRUE(failures_.empty());
    const auto bytes = TemporaryFolder::Read(target_ / "sunset.pal");
    ASSERT_EQ(bytes.size(), 1024u);
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(bytes[4 * k + 0], table[k].rgbBlue) << "entry " << k;
        EXPECT_EQ(bytes[4 * k + 1], table[k].rgbGreen) << "entry " << k;
        EXPECT_EQ(bytes[4 * k + 2], table[k].rgbRed) << "entry " << k;
        EXPECT_EQ(bytes[4 * k + 3], table[k].rgbReserved) << "entry " << k;
    }
    EXPECT_EQ(CurrentPalette, palette);
    EXPECT_EQ(form_->Caption(), "picture.bmp");
    EXPECT_EQ(window_->windowTitle(), "picture.bmp");
    EXPECT_EQ(Shot("Image1"), image1);
    EXPECT_EQ(Shot("Image2"), image2);
}

TEST_F(SavePaletteTest, AShortTableAfterAFullOneGivesTheirMerge)
{
    const auto full = DistinctTable(256, 1);
    Load(BuildBitmapFile({.width = 1, .height = 1, .colorTable = full, .pixels = {0, 0, 0, 0}}));
    const auto sixteen = DistinctTable(16, 99);
    Load(BuildBitmapFile({.width = 2, .height = 1, .bitCount = 4, .colorTable = sixteen, .pixels = {0x01, 0, 0, 0}}));

    SaveAs(target_ / "merged.pal");
    std::vector<RGBQUAD> expected = full;
    std::copy(sixteen.begin(), sixteen.end(), expected.begin());
    const auto* first = reinterpret_cast<const std::uint8_t*>(expected.data());
    EXPECT_EQ(TemporaryFolder::Read(target_ / "merged.pal"), std::vector<std::uint8_t>(first, first + 1024));
}

TEST_F(SavePaletteTest, SavingTwiceGivesIdenticalFiles)
{
    Load(BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256, 40), .pixels = {0, 0, 0, 0}}));
    SaveAs(target_ / "first.pal");
    SaveAs(target_ / "second.pal");
    EXPECT_EQ(TemporaryFolder::Read(target_ / "first.pal"), BytesOf(CurrentPalette));
    EXPECT_EQ(TemporaryFolder::Read(target_ / "second.pal"), BytesOf(CurrentPalette));
}

TEST_F(SavePaletteTest, AnExistingLongerFileIsReplacedWithoutAQuestion)
{
    target_.Write("old.pal", std::vector<std::uint8_t>(5000, 0xEE));
    Load(BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256, 2), .pixels = {0, 0, 0, 0}}));
    SaveAs(target_ / "old.pal");  // a question would have been noted as another modal window
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(TemporaryFolder::Read(target_ / "old.pal"), BytesOf(CurrentPalette));
    EXPECT_EQ(Entries(target_.Path()), std::vector<std::string>{"old.pal"});
}

TEST_F(SavePaletteTest, ANameWithoutExtensionGivesAFileOfExactlyThatName)
{
    SaveAs(target_ / "palette");
    EXPECT_EQ(Entries(target_.Path()), std::vector<std::string>{"palette"});
    EXPECT_EQ(form_->SaveDialog1->FileName, (target_ / "palette").string());
}

TEST_F(SavePaletteTest, TheDialogKeepsEveryDefault)
{
    const DialogSeen seen = ClickSave(DialogAnswer::Cancel);
    EXPECT_EQ(seen.title, QFileDialog::tr("Save As"));  // the toolkit's own caption
    EXPECT_FALSE(seen.fileTypesShown);
    EXPECT_EQ(seen.defaultSuffix, QString());
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    EXPECT_TRUE(seen.options.testFlag(QFileDialog::DontConfirmOverwrite));
    EXPECT_FALSE(seen.options.testFlag(QFileDialog::ReadOnly));
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.sizeGripEnabled);
    // Typing goes straight into the name, as the real-window test relies on.
    EXPECT_TRUE(seen.typingGoesToTheNameField);
}

TEST_F(SavePaletteTest, TheDialogOffersTheLastConfirmedPathAndCancelKeepsIt)
{
    const fs::path first = target_ / "first.pal";
    const fs::path second = target_ / "deeper" / "second.pal";
    fs::create_directories(second.parent_path());

    EXPECT_EQ(ClickSave(DialogAnswer::Cancel).typedName, QString());
    EXPECT_EQ(form_->SaveDialog1->FileName, "");
    EXPECT_EQ(Entries(target_.Path()), std::vector<std::string>{"deeper"});

    EXPECT_EQ(SaveAs(first).typedName, QString());
    EXPECT_EQ(form_->SaveDialog1->FileName, first.string());
    const auto written = TemporaryFolder::Read(first);
    const auto writtenTime = fs::last_write_time(first);

    // Cancel: the same name offered again, and no file touched.
    Load(BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256, 8), .pixels = {0, 0, 0, 0}}));
    for (int run = 0; run < 2; ++run) {
        const DialogSeen seen = ClickSave(DialogAnswer::Cancel);
        EXPECT_EQ(seen.typedName, "first.pal");
        EXPECT_EQ(seen.selectedFile, Local(first));
        EXPECT_EQ(form_->SaveDialog1->FileName, first.string());
    }
    EXPECT_EQ(TemporaryFolder::Read(first), written);
    EXPECT_EQ(fs::last_write_time(first), writtenTime);
    EXPECT_EQ(Entries(target_.Path()), (std::vector<std::string>{"deeper", "first.pal"}));

    EXPECT_EQ(SaveAs(second).selectedFile, Local(first));
    EXPECT_EQ(ClickSave(DialogAnswer::Cancel).selectedFile, Local(second));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(SavePaletteTest, ANameTypedAloneIsConfirmedAsTheFullPathInTheOfferedFolder)
{
    SaveAs(target_ / "first.pal");
    // The dialog opens in the folder of the offered name; a bare name lands there.
    ClickSave(DialogAnswer::Confirm, "bare");
    EXPECT_EQ(form_->SaveDialog1->FileName, (target_ / "bare").string());
    EXPECT_EQ(TemporaryFolder::Read(target_ / "bare"), std::vector<std::uint8_t>(1024, 0));
}

struct FailureCase {
    const char* name;
    const char* relativePath;
    std::function<void(const TemporaryFolder&)> prepare;
    const char* systemText;
    const char* doing = "Cannot create file";  // what the message says was being done
};

class SavePaletteFailureTest : public SavePaletteTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(SavePaletteFailureTest, ShowsTheErrorAndLeavesTheDiskAsItWas)
{
    GetParam().prepare(target_);
    const fs::path path = target_ / GetParam().relativePath;
    const std::vector<std::string> entriesBefore = Entries(target_.Path());
    const std::vector<std::uint8_t> oldContent =
        fs::is_regular_file(path) ? TemporaryFolder::Read(path) : std::vector<std::uint8_t>{};
    Load(BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256, 3), .pixels = {0, 0, 0, 0}}));
    const TPaletteTable palette = CurrentPalette;

    SaveAs(path);
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0], std::string(GetParam().doing) + " \"" + path.string() + "\". " + GetParam().systemText);
    EXPECT_EQ(Entries(target_.Path()), entriesBefore);  // no temporary file stays
    if (fs::is_regular_file(path)) {
        EXPECT_EQ(TemporaryFolder::Read(path), oldContent);
    }
    EXPECT_EQ(CurrentPalette, palette);
    EXPECT_EQ(window_->windowTitle(), "picture.bmp");

    // The window goes on working: the next save to a good place succeeds.
    SaveAs(target_ / "good.pal");
    EXPECT_EQ(failures_.size(), 1u);
    EXPECT_EQ(TemporaryFolder::Read(target_ / "good.pal"), BytesOf(palette));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SavePaletteFailureTest,
    testing::Values(
        FailureCase{"MissingFolder", "missing/palette.pal", [](const TemporaryFolder&) {}, "No such file or directory"},
        FailureCase{
            "ReadOnlyFile", "locked.pal",
            [](const TemporaryFolder& folder) {
                fs::permissions(folder.Write("locked.pal", {1, 2, 3}), fs::perms::owner_read | fs::perms::group_read);
            },
            "Permission denied", "Cannot replace file"},
        // The window must not freeze waiting for a reader that never comes.
        FailureCase{"PipeThatNobodyReads", "pipe",
                    [](const TemporaryFolder& folder) {
                        ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
                        ReadPipeIfStillBlockedAfter(folder / "pipe", std::chrono::seconds(10));
                    },
                    "No such device or address", "Cannot write file"}),
    TestNames::CaseName);

TEST_F(SavePaletteTest, WithoutATestHandlerTheFailureShowsInTheErrorBox)
{
    Application->OnException = nullptr;
    const fs::path path = target_ / "missing" / "palette.pal";
    SaveDialogUser user(DialogAnswer::Confirm, Local(path));
    form_->Button2->Click();
    EXPECT_EQ(user.Seen().laterWindow,
              "ErrorBox | palette-viewer | Cannot create file \"" + Local(path) + "\". No such file or directory.");
    EXPECT_FALSE(fs::exists(target_ / "missing"));
}

// A file system of 16 KB mounted for the test alone, filled to the last byte.
class SavePaletteFullDiskTest : public SavePaletteTest {
protected:
    void SetUp() override
    {
        SavePaletteTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "a full file system needs root to mount a small tmpfs";
        disk_ = target_ / "disk";
        fs::create_directories(disk_);
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=16k") != 0)
            GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(errno);
        mounted_ = true;
    }

    void TearDown() override
    {
        if (mounted_ && ::umount2(disk_.c_str(), 0) != 0)
            ::umount2(disk_.c_str(), MNT_DETACH);
        SavePaletteTest::TearDown();
    }

    // Writes until the file system has no byte left.
    void Fill()
    {
        std::FILE* filler = std::fopen((disk_ / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        std::setvbuf(filler, nullptr, _IONBF, 0);
        const char block[512] = {};
        while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
        }
        while (std::fwrite(block, 1, 1, filler) == 1) {
        }
        std::fclose(filler);
    }

    fs::path disk_;
    bool mounted_ = false;
};

TEST_F(SavePaletteFullDiskTest, ShowsTheErrorAndKeepsTheOldFileByteForByte)
{
    std::vector<std::uint8_t> old(1024);
    for (std::size_t i = 0; i < old.size(); ++i)
        old[i] = std::uint8_t(i * 13 + 5);
    target_.Write("disk/palette.pal", old);
    Fill();
    Load(BuildBitmapFile({.width = 1, .height = 1, .colorTable = DistinctTable(256, 70), .pixels = {0, 0, 0, 0}}));

    SaveAs(disk_ / "palette.pal");
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0],
              "Cannot replace file \"" + (disk_ / "palette.pal").string() + "\". No space left on device");
    EXPECT_EQ(TemporaryFolder::Read(disk_ / "palette.pal"), old);
    EXPECT_EQ(Entries(disk_), (std::vector<std::string>{"filler", "palette.pal"}));
}

}  // namespace
