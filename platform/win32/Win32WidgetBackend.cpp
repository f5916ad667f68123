#include "Win32WidgetBackend.h"

#include "Dialogs.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "Win32ButtonWindow.h"
#include "Win32FormWindow.h"
#include "Win32ImageWindow.h"

#include <algorithm>
#include <cstring>

namespace {

// The filter of a TSaveDialog separates its parts by "|"; the system's by
// zero characters, with two at the end.
std::vector<char> SystemFilter(const std::string& filter)
{
    std::vector<char> parts(filter.begin(), filter.end());
    std::replace(parts.begin(), parts.end(), '|', '\0');
    parts.push_back('\0');
    parts.push_back('\0');
    return parts;
}

// The main form's window; null while it has none.
HWND MainFormHandle()
{
    TForm* main = Application->MainForm();
    return main != nullptr && main->Native() != nullptr ? static_cast<Win32FormWindow*>(main->Native())->Handle()
                                                        : nullptr;
}

}  // namespace

// The title reaches the user through the error boxes and, as the title of
// the application's window, the task bar.
void Win32WidgetBackend::Initialize(const std::string& applicationTitle)
{
    if (registered_)
        return;
    registered_ = true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Every window shows the executable's icon.
    const HICON icon = LoadIconA(Instance(), "MAINICON");
    const HICON smallIcon =
        static_cast<HICON>(LoadImageA(Instance(), "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));

    WNDCLASSEXA form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = Win32FormWindow::Procedure;
    form.hInstance = Instance();
    form.hIcon = icon != nullptr ? icon : LoadIconA(nullptr, IDI_APPLICATION);
    form.hIconSm = smallIcon;
    form.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    form.lpszClassName = Win32FormWindow::ClassName;
    RegisterClassExA(&form);

    WNDCLASSEXA image{};
    image.cbSize = sizeof image;
    image.lpfnWndProc = Win32ImageWindow::Procedure;
    image.hInstance = Instance();
    image.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    image.lpszClassName = Win32ImageWindow::ClassName;
    RegisterClassExA(&image);

    WNDCLASSEXA application = form;
    application.lpfnWndProc = ApplicationProcedure;
    application.lpszClassName = ApplicationClassName;
    RegisterClassExA(&application);
    // No size, in the middle of the screen: only its task-bar button shows.
    application_ = CreateWindowExA(0, ApplicationClassName, applicationTitle.c_str(),
                                   WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                   GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                                   nullptr, Instance(), nullptr);
    SetWindowLongPtrA(application_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Win32WidgetBackend::ShowApplicationWindow()
{
    if (application_ != nullptr && !IsWindowVisible(application_))
        ShowWindow(application_, SW_SHOWNOACTIVATE);
}

void Win32WidgetBackend::Minimize()
{
    if (application_ == nullptr || IsIconic(application_))
        return;
    for (Win32FormWindow* form : forms_)
        ShowWindow(form->Handle(), SW_HIDE);
    ShowWindow(application_, SW_MINIMIZE);
}

void Win32WidgetBackend::Restore()
{
    ShowWindow(application_, SW_RESTORE);
    const HWND form = MainFormHandle();
    if (form == nullptr)
        return;
    ShowWindow(form, SW_SHOW);
    // The box or dialog that the form was showing, if any, takes the input again.
    SetForegroundWindow(GetLastActivePopup(form));
}

LRESULT CALLBACK Win32WidgetBackend::ApplicationProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* backend = WindowOf<Win32WidgetBackend>(handle);
    const HWND form = MainFormHandle();
    switch (message) {
    case WM_SYSCOMMAND:
        // The task bar's commands for its button.
        if (backend != nullptr && (wParam & 0xFFF0) == SC_RESTORE) {
            backend->Restore();
            return 0;
        }
        if (backend != nullptr && (wParam & 0xFFF0) == SC_MINIMIZE) {
            backend->Minimize();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing the task-bar button closes the main form, and with it the program.
        if (form != nullptr)
            PostMessageA(form, WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        // Activated from the task bar while the form shows: the form takes it.
        if (LOWORD(wParam) != WA_INACTIVE && form != nullptr && IsWindowVisible(form) && !IsIconic(handle)) {
            SetActiveWindow(GetLastActivePopup(form));
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

// The density that the system reports to a program that declares itself
// aware of it, as the manifest does: one for every screen.
int Win32WidgetBackend::ScreenPixelsPerInch(const TForm& /*form*/)
{
    const SystemHDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return pixelsPerInch;
}

int Win32WidgetBackend::DigitHeight(const TFont& font)
{
    const HFONT handle = CreateFontOf(font);
    const SystemHDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, handle);
    SIZE extent{};
    GetTextExtentPoint32A(screen, "0", 1, &extent);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    DeleteObject(handle);
    return extent.cy;
}

std::unique_ptr<NativeWindow> Win32WidgetBackend::CreateFormWindow(TForm& form)
{
    return std::make_unique<Win32FormWindow>(form, *this);
}

std::unique_ptr<NativeWindow> Win32WidgetBackend::CreateButtonWindow(TButton& button, NativeWindow& form)
{
    return std::make_unique<Win32ButtonWindow>(button, static_cast<Win32FormWindow&>(form));
}

std::unique_ptr<NativeWindow> Win32WidgetBackend::CreateImageWindow(TImage& image, NativeWindow& form)
{
    return std::make_unique<Win32ImageWindow>(image, static_cast<Win32FormWindow&>(form));
}

void Win32WidgetBackend::RunMessageLoop()
{
    MSG message;
    for (;;) {
        // What the last message's handler changed is painted before the next one.
        InvalidateWaitingWindows();
        if (GetMessageA(&message, nullptr, 0, 0) <= 0)
            break;
        // The dialog manager gives a form Tab between its buttons, and
        // Enter and the space bar on the focused one.
        const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (root != nullptr && IsForm(root) && IsDialogMessageA(root, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void Win32WidgetBackend::Finalize()
{
    if (application_ != nullptr) {
        DestroyWindow(application_);
        application_ = nullptr;
    }
    if (registered_) {
        UnregisterClassA(ApplicationClassName, Instance());
        UnregisterClassA(Win32FormWindow::ClassName, Instance());
        UnregisterClassA(Win32ImageWindow::ClassName, Instance());
        registered_ = false;
    }
}

bool Win32WidgetBackend::ExecuteSaveDialog(TSaveDialog& dialog)
{
    // Room for a path of MAX_PATH - 1 characters; the initial name is the
    // one confirmed last, cut to fit.
    char path[MAX_PATH] = {};
    std::strncpy(path, dialog.FileName.c_str(), MAX_PATH - 1);
    const std::vector<char> filter = SystemFilter(dialog.Filter);

    OPENFILENAMEA settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = OwnerWindow();
    settings.lpstrFilter = dialog.Filter.empty() ? nullptr : filter.data();
    settings.lpstrFile = path;
    settings.nMaxFile = MAX_PATH;
    settings.lpstrInitialDir = dialog.InitialDir.empty() ? nullptr : dialog.InitialDir.c_str();
    settings.lpstrTitle = dialog.Title.empty() ? nullptr : dialog.Title.c_str();
    settings.lpstrDefExt = dialog.DefaultExt.empty() ? nullptr : dialog.DefaultExt.c_str();
    settings.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING;
    if (dialog.OverwritePrompt)
        settings.Flags |= OFN_OVERWRITEPROMPT;
    // The dialog runs a loop of its own.
    InvalidateWaitingWindows();
    if (!GetSaveFileNameA(&settings))
        return false;
    dialog.FileName = path;
    return true;
}

void Win32WidgetBackend::ShowErrorBox(const std::string& title, const std::string& text)
{
    // Owned by the active window, so the program takes no other input until
    // OK; with none, the whole task waits.
    const HWND owner = OwnerWindow();
    // The box runs a loop of its own: what the failed command drew shows behind it.
    InvalidateWaitingWindows();
    MessageBoxA(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : 0));
}

void Win32WidgetBackend::ShowCommandLineText(const std::string& title, const std::string& text, CommandLineText kind)
{
    // A windowed program started from a console gets no handles of it; one
    // started with its output sent to a file or a pipe does, and a script
    // reads the text there.
    const HANDLE stream = GetStdHandle(kind == CommandLineText::Information ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    // The box is what a user who started the program from Explorer or a console sees.
    const std::string shown = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    MessageBoxA(nullptr, shown.c_str(), title.c_str(),
                MB_OK | MB_TASKMODAL | (kind == CommandLineText::Information ? MB_ICONINFORMATION : MB_ICONERROR));
}

void Win32WidgetBackend::AddForm(Win32FormWindow& form)
{
    forms_.push_back(&form);
}

void Win32WidgetBackend::RemoveForm(Win32FormWindow& form)
{
    std::erase(forms_, &form);
}

bool Win32WidgetBackend::IsForm(HWND handle) const
{
    return std::any_of(forms_.begin(), forms_.end(),
                       [handle](const Win32FormWindow* form) { return form->Handle() == handle; });
}

HWND Win32WidgetBackend::OwnerWindow() const
{
    if (const HWND active = GetActiveWindow())
        return active;
    return MainFormHandle();
}

WidgetBackend& TheWidgetBackend()
{
    static Win32WidgetBackend backend;
    return backend;
}
