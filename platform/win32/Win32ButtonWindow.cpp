#include "Win32ButtonWindow.h"

#include "StdCtrls.h"
#include "Win32FormWindow.h"

Win32ButtonWindow::Win32ButtonWindow(TButton& button, Win32FormWindow& form) : button_(button)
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
    if (!button.Hint.empty()) {
        // The text never changes, so the tooltip watches the button itself.
        TOOLINFOA tool{};
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = form.Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(handle_);
        tool.lpszText = const_cast<char*>(button.Hint.c_str());
        tooltip_ = CreateTooltipWindow(form.Handle(), tool);
    }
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
