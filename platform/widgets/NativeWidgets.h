// The seam between the window code and a widget toolkit. The classes of
// Controls.h, Forms.h, StdCtrls.h, ExtCtrls.h and Dialogs.h hold the state
// and rules; a backend only makes native windows and runs the loop, so a
// second backend can replace it without the window code changing.
#pragma once

#include <memory>
#include <string>

class TButton;
class TForm;
class TImage;
class TSaveDialog;
struct TFont;

class NativeWindow {
public:
    virtual ~NativeWindow() = default;

    virtual void Show() = 0;
    // The title of a form, the text of a button.
    virtual void SetText(const std::string& text) = 0;
    virtual void Invalidate() = 0;
    virtual void Repaint() = 0;
    virtual void SetFocus() = 0;
    // A new fixed tooltip. Only buttons have one; an image control asks for
    // its hint at the point under the pointer each time.
    virtual void SetHint(const std::string& /*hint*/) {}
};

// What the command line asked to be told: help or the version, or why it
// was refused.
enum class CommandLineText {
    Information,
    Refusal,
};

class WidgetBackend {
public:
    virtual ~WidgetBackend() = default;

    // Brings the toolkit up; the title names the application to the desktop.
    virtual void Initialize(const std::string& applicationTitle) = 0;

    // The density, in pixels per inch, of the screen that form's window
    // opens on.
    virtual int ScreenPixelsPerInch(const TForm& form) = 0;
    // The height that a line of the digit 0 takes in font, in pixels.
    virtual int DigitHeight(const TFont& font) = 0;

    // A top-level window with the form's place, size, caption, colour and
    // font. Where the form has an OnDropFiles, it takes drops of local files
    // and folders and hands their paths to form.DropFiles; it ignores any
    // other drop (a web address, text).
    virtual std::unique_ptr<NativeWindow> CreateFormWindow(TForm& form) = 0;
    // A push button that calls button.Click() when pressed, with
    // button.Hint as its tooltip.
    virtual std::unique_ptr<NativeWindow> CreateButtonWindow(TButton& button, NativeWindow& form) = 0;
    // A control that paints image.Picture unscaled from its top-left corner
    // and, when the pointer rests on it, shows image.HintAt(x, y) for the
    // point under it as a tooltip, or hides the tooltip when that is empty.
    virtual std::unique_ptr<NativeWindow> CreateImageWindow(TImage& image, NativeWindow& form) = 0;

    // Runs until the main form is closed.
    virtual void RunMessageLoop() = 0;
    // Takes the toolkit down once the windows are gone.
    virtual void Finalize() = 0;

    // Shows the save dialog modally; on OK stores the confirmed path in
    // dialog.FileName and returns true.
    virtual bool ExecuteSaveDialog(TSaveDialog& dialog) = 0;

    // A modal error box: stop icon, one OK button.
    virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;

    // Before any window: information on standard output, a refusal on
    // standard error. A backend whose programs have no console shows it in
    // a message box titled with title instead.
    virtual void ShowCommandLineText(const std::string& title, const std::string& text, CommandLineText kind);
};

// The backend linked into the program.
WidgetBackend& TheWidgetBackend();
