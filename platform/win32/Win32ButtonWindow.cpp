#include "Win32ButtonWindow.h"

#include "StdCtrls.h"
#include "Win32FormWindow.h"

Win32ButtonWindow::Win32ButtonWindow(TButton& button, Win32FormWindow& form) : button_(button), form_(form.Handle())
{
    DWORD style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
    if (button.TabOrder >= 0)
        style |= WS_TABSTOP;
    handle_ = CreateWindowExA(0, "BUTTON", button.Caption.c_str(), style, button.Left, button.Top, button.Width,
                              button.Height, form.Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(form.NextControlId())), Instance(), nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form.Font()), FALSE);
    form.IncludeControl(button, handle_);
    if (!button.Hint.empty())
        tooltip_ = CreateTooltipWindow(form_, Tool(button.Hint));
}

TOOLINFOA Win32ButtonWindow::Tool(const std::string& text) const
{
    // The tooltip watches the button itself, and keeps a copy of the text.
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form_;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = const_cast<char*>(text.c_str());
    return tool;
}

void Win32ButtonWindow::SetHint(const std::string& hint)
{
    if (tooltip_ == nullptr) {
        if (!hint.empty())
            tooltip_ = CreateTooltipWindow(form_, Tool(hint));
        return;
    }
    TOOLINFOA tool = Tool(hint);
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

Win32ButtonWindow::~Win32ButtonWindow()
{
    if (tooltip_ != nullptr && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
}

void Win32ButtonWindow::Click()
{
    button_.Click();
}
