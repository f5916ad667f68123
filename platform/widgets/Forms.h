// Forms and the application object.
#pragma once

#include "Controls.h"
#include "Exceptions.h"
#include "WinTypes.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TFont {
    std::string Name;
    int Height = 11;  // pixels
    TColor Color = clBlack;
};

class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const std::string& Caption() const { return caption_; }
    // Changes the title at once when the text differs.
    void SetCaption(const std::string& caption);

    // Makes the native windows, the form's first and its controls' in
    // creation order, and shows the form with the focus on the first
    // control in tab order.
    void Show();

    // Files and folders dropped on the form, as local paths in the order of
    // the drop. A form without it takes no drops.
    std::function<void(TObject* sender, const std::vector<std::string>& paths)> OnDropFiles;
    // Runs OnDropFiles; a failure in it goes to the application's failure
    // display and never leaves this call.
    void DropFiles(const std::vector<std::string>& paths) noexcept;

    const std::vector<TControl*>& Controls() const { return controls_; }
    NativeWindow* Native() const { return native_.get(); }

    // Outer place and size, frame and title bar included.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TColor Color = clBtnFace;
    TFont Font;
    // The density for which the font and the controls' bounds hold, and the
    // height of the digit 0 in the font there. With Scaled on, a form built
    // on a screen of another density scales them to it (see ScaleToScreen).
    int PixelsPerInch = 96;
    int TextHeight = 13;
    bool Scaled = true;

private:
    friend class TControl;

    // On a screen of another density: the font height by its pixels per
    // inch over PixelsPerInch; then, if the digit 0 of that font is no
    // longer TextHeight high, every control's edges by the new height over
    // TextHeight. The outer size and place stay, and so do the pictures,
    // which are drawn in device pixels.
    void ScaleToScreen(WidgetBackend& backend);

    std::string caption_;
    std::vector<TControl*> controls_;
    std::unique_ptr<NativeWindow> native_;
};

class TApplication : public TComponent {
public:
    TApplication();

    void Initialize();

    // Creates the form, stores it in reference, and makes the first form so
    // created the main form. The form stays hidden until Run.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        reference = new Form(this);  // owned by the application
        if (mainForm_ == nullptr)
            mainForm_ = reference;
    }

    // Shows the main form and runs the message loop until it is closed; then
    // the forms and their controls are destroyed.
    void Run();

    TForm* MainForm() const { return mainForm_; }
    std::string ExeName() const;
    // Stands in for the running executable's path; tests point the program
    // at a fixture folder with it.
    void SetExeName(std::string exeName) { exeName_ = std::move(exeName); }
    std::string Title() const;

    // Tells the user what the command line asked for, before any window.
    void ShowCommandLineText(const std::string& text, CommandLineText kind);

    // Shows the exception in flight; called where an event handler fails.
    void HandleException(TObject* sender);
    void ShowException(const std::exception& error);

    // When set, receives every failure instead of the error box.
    std::function<void(TObject* sender, const std::exception& error)> OnException;

private:
    TForm* mainForm_ = nullptr;
    std::string exeName_;
};

extern TApplication* Application;

// The application title made from the executable's path: the file name cut
// before its first full stop, every character after the first in lower
// case, at most 255 characters.
std::string ApplicationTitleFromExeName(const std::string& exeName);
