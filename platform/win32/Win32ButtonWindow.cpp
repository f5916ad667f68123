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
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(form.NextControlId())), Instance(),
                              nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(form.Font()), FALSE);
    form.IncludeControl(button, handle_);
}

void Win32ButtonWindow::Click()
{
    button_.Click();
}
