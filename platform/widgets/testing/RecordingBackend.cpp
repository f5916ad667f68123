#include "RecordingBackend.h"

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace {

// Notes each request under the name of the component it belongs to.
class RecordingWindow final : public NativeWindow {
public:
    RecordingWindow(RecordingBackend& backend, std::string name) : backend_(backend), name_(std::move(name)) {}

    void Show() override { Note("show"); }
    void SetText(const std::string& text) override { Note("text", " " + text); }
    void Invalidate() override { Note("invalidate"); }
    void Repaint() override { Note("repaint"); }
    void SetFocus() override { Note("focus"); }

private:
    void Note(const std::string& request, const std::string& detail = {})
    {
        backend_.requests.push_back(request + " " + name_ + detail);
    }

    RecordingBackend& backend_;
    std::string name_;
};

std::unique_ptr<NativeWindow> MakeWindow(RecordingBackend& backend, const std::string& kind, const TComponent& owner)
{
    backend.requests.push_back(kind + " " + owner.Name);
    return std::make_unique<RecordingWindow>(backend, owner.Name);
}

}  // namespace

void RecordingBackend::Initialize(const std::string&) {}

int RecordingBackend::DigitHeight(const TFont& font)
{
    measuredFonts.push_back(font.Height);
    return digitHeight;
}

std::unique_ptr<NativeWindow> RecordingBackend::CreateFormWindow(TForm& form)
{
    return MakeWindow(*this, "form", form);
}

std::unique_ptr<NativeWindow> RecordingBackend::CreateButtonWindow(TButton& button, NativeWindow&)
{
    return MakeWindow(*this, "button", button);
}

std::unique_ptr<NativeWindow> RecordingBackend::CreateImageWindow(TImage& image, NativeWindow&)
{
    return MakeWindow(*this, "image", image);
}

bool RecordingBackend::ExecuteSaveDialog(TSaveDialog&)
{
    return false;
}

void RecordingBackend::ShowErrorBox(const std::string& title, const std::string& text)
{
    boxes.push_back({title, text});
}

void RecordingBackend::Clear()
{
    boxes.clear();
    requests.clear();
    pixelsPerInch = 96;
    digitHeight = 13;
    measuredFonts.clear();
}

RecordingBackend& Recording()
{
    static RecordingBackend backend;
    return backend;
}

WidgetBackend& TheWidgetBackend()
{
    return Recording();
}
