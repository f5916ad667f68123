// The widget backend on Qt Widgets: native windows for forms, buttons and
// image controls, the save dialog, the error box and the message loop.
#pragma once

#include "NativeWidgets.h"

#include <QApplication>

#include <memory>
#include <string>

class QtWidgetBackend final : public WidgetBackend {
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

private:
    std::unique_ptr<QApplication> application_;
};
