// The widget backend on the Windows API: a top-level window for each form,
// BUTTON controls, image controls painted from the picture's own pixels, the
// common save dialog, MessageBoxA for failures, and a message loop that lets
// IsDialogMessageA handle Tab, Enter and the space bar.
#pragma once

#include "NativeWidgets.h"
#include "Win32Window.h"

#include <memory>
#include <string>
#include <vector>

class Win32FormWindow;

class Win32WidgetBackend final : public WidgetBackend {
public:
    void Initialize(const std::string& applicationTitle) override;
    int ScreenPixelsPerInch(const TForm& form) override;
    int DigitHeight(const TFont& font) override;

    std::unique_ptr<NativeWindow> CreateFormWindow(TForm& form) override;
    std::unique_ptr<NativeWindow> CreateButtonWindow(TButton& button, NativeWindow& form) override;
    std::unique_ptr<NativeWindow> CreateImageWindow(TImage& image, NativeWindow& form) override;

    void RunMessageLoop() override;
    void Finalize() override;

    bool ExecuteSaveDialog(TSaveDialog& dialog) override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    void ShowCommandLineText(const std::string& title, const std::string& text, CommandLineText kind) override;

    // Called by each form window as it is made and as it goes.
    void AddForm(Win32FormWindow& form);
    void RemoveForm(Win32FormWindow& form);

    // The application's own window, as the platform's class library makes
    // it: hidden behind a size of nothing, titled with the application
    // title, it owns every form, so that its button, not theirs, stands in
    // the task bar. Null before Initialize.
    HWND ApplicationWindow() const { return application_; }
    // Makes the task-bar button appear with the main form.
    void ShowApplicationWindow();
    // Minimizing the main form minimizes the application into its button;
    // restoring that shows the main form again.
    void Minimize();

private:
    static constexpr char ApplicationClassName[] = "TPaletteViewerApplication";
    static LRESULT CALLBACK ApplicationProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    void Restore();

    bool IsForm(HWND handle) const;
    HWND OwnerWindow() const;

    bool registered_ = false;
    HWND application_ = nullptr;
    std::vector<Win32FormWindow*> forms_;
};
