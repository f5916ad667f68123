#include "Forms.h"

#include "Exceptions.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdio>

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm()
{
    // Controls go before the form's own window, which holds theirs.
    DestroyComponents();
}

void TForm::SetCaption(const std::string& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    if (native_)
        native_->SetText(caption_);
}

void TForm::DropFiles(const std::vector<std::string>& paths) noexcept
{
    try {
        if (OnDropFiles && !paths.empty())
            OnDropFiles(this, paths);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TForm::Show()
{
    WidgetBackend& backend = TheWidgetBackend();
    if (!native_) {
        ScaleToScreen(backend);
        native_ = backend.CreateFormWindow(*this);
        for (TControl* control : controls_)
            control->CreateNative(backend, *native_);
    }
    native_->Show();
    const auto focusable = [](const TControl* control) { return control->TabOrder >= 0; };
    const auto first = std::min_element(controls_.begin(), controls_.end(), [&](const TControl* a, const TControl* b) {
        if (focusable(a) != focusable(b))
            return focusable(a);
        return a->TabOrder < b->TabOrder;
    });
    if (first != controls_.end() && focusable(*first) && (*first)->Native() != nullptr)
        (*first)->Native()->SetFocus();
}

void TForm::ScaleToScreen(WidgetBackend& backend)
{
    const int screenPixelsPerInch = backend.ScreenPixelsPerInch(*this);
    if (!Scaled || screenPixelsPerInch == PixelsPerInch || screenPixelsPerInch <= 0)
        return;
    Font.Height = ScaledRounded(Font.Height, screenPixelsPerInch, PixelsPerInch);
    PixelsPerInch = screenPixelsPerInch;
    const int textHeight = backend.DigitHeight(Font);
    if (textHeight == TextHeight || textHeight <= 0)
        return;
    for (TControl* control : controls_)
        control->ScaleBy(textHeight, TextHeight);
    TextHeight = textHeight;
}

namespace {
TApplication theApplication;
}

TApplication* Application = &theApplication;

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::Initialize()
{
    TheWidgetBackend().Initialize(Title());
}

void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    mainForm_->Show();
    TheWidgetBackend().RunMessageLoop();
    mainForm_ = nullptr;
    DestroyComponents();
    TheWidgetBackend().Finalize();
}

std::string TApplication::ExeName() const
{
    return exeName_.empty() ? ExecutablePath() : exeName_;
}

std::string TApplication::Title() const
{
    return ApplicationTitleFromExeName(ExeName());
}

void TApplication::ShowCommandLineText(const std::string& text, CommandLineText kind)
{
    TheWidgetBackend().ShowCommandLineText(Title(), text, kind);
}

void WidgetBackend::ShowCommandLineText(const std::string& /*title*/, const std::string& text, CommandLineText kind)
{
    std::FILE* stream = kind == CommandLineText::Information ? stdout : stderr;
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

void TApplication::HandleException(TObject* sender)
{
    try {
        throw;
    } catch (const std::exception& error) {
        if (OnException)
            OnException(sender, error);
        else
            ShowException(error);
    } catch (...) {
        const Exception unknown("Unknown error");
        if (OnException)
            OnException(sender, unknown);
        else
            ShowException(unknown);
    }
}

void TApplication::ShowException(const std::exception& error)
{
    TheWidgetBackend().ShowErrorBox(Title(), FailureDisplayText(error));
}

std::string ApplicationTitleFromExeName(const std::string& exeName)
{
    std::string title = ExtractFileName(exeName);
    title = title.substr(0, title.find('.'));
    // The first letter keeps its case.
    if (!title.empty())
        title = title.front() + LowerCaseAnsi(title.substr(1));
    if (title.size() > 255)
        title.resize(255);
    return title;
}
