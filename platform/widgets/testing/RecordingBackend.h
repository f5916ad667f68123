// Stands in for a widget toolkit in tests: its windows note what they are
// asked to do, and failures are kept instead of shown. Linking the
// platform_widgets_testing library makes it the program's backend, so the
// widget layer and the window code run without a display, under the
// sanitizers and on every system.
#pragma once

#include "NativeWidgets.h"

#include <string>
#include <vector>

class RecordingBackend final : public WidgetBackend {
public:
    struct Box {
        std::string title;
        std::string text;
    };

    void Initialize(const std::string& applicationTitle) override;
    int ScreenPixelsPerInch(const TForm& /*form*/) override { return pixelsPerInch; }
    int DigitHeight(const TFont& font) override;
    std::unique_ptr<NativeWindow> CreateFormWindow(TForm& form) override;
    std::unique_ptr<NativeWindow> CreateButtonWindow(TButton& button, NativeWindow& form) override;
    std::unique_ptr<NativeWindow> CreateImageWindow(TImage& image, NativeWindow& form) override;
    void RunMessageLoop() override {}
    void Finalize() override {}
    // Answers as a user who cancels.
    bool ExecuteSaveDialog(TSaveDialog& dialog) override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;

    // Forgets what was recorded so far, and puts the screen back to 96
    // pixels per inch with a digit 13 pixels high.
    void Clear();

    // The error boxes, in the order shown.
    std::vector<Box> boxes;
    // One line for each request to the toolkit, in order: "form NAME",
    // "button NAME", "image NAME" as windows are made, then "show NAME",
    // "text NAME TEXT", "invalidate NAME", "repaint NAME" and "focus NAME".
    std::vector<std::string> requests;

    // The screen that the backend reports, and the digit height it measures
    // in any font.
    int pixelsPerInch = 96;
    int digitHeight = 13;
    // The font height of each measure, in order.
    std::vector<int> measuredFonts;
};

// The backend of a program that links platform_widgets_testing.
RecordingBackend& Recording();
