#include "Win32Window.h"

Win32Window::~Win32Window()
{
    // A form takes its child windows with it; theirs may be gone already.
    if (handle_ != nullptr && IsWindow(handle_))
        DestroyWindow(handle_);
}

void Win32Window::Show()
{
    ShowWindow(handle_, SW_SHOW);
}

void Win32Window::SetText(const std::string& text)
{
    SetWindowTextA(handle_, text.c_str());
}

void Win32Window::Invalidate()
{
    InvalidateRect(handle_, nullptr, FALSE);
}

void Win32Window::Repaint()
{
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void Win32Window::SetFocus()
{
    ::SetFocus(handle_);
}
