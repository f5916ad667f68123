#include "StdCtrls.h"

// Last, since it brings windows.h.
#include "Win32ButtonWindow.h"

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
    if (!button.Hint.empty())
        CreateTooltip(form.Handle());
}

Win32ButtonWindow::~Win32ButtonWindow()
{
    if (tooltip_ != nullptr && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
}

void Win32ButtonWindow::CreateTooltip(HWND form)
{
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, Instance(),
                               nullptr);
    if (tooltip_ == nullptr)
        return;
    // The text never changes, so the tooltip watches the button itself.
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;  // the size that every version of the common controls takes
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = const_cast<char*>(button_.Hint.c_str());
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    // A long path stays on one line as far as half the screen.
    SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN) / 2);
}

void Win32ButtonWindow::Click()
{
    button_.Click();
}
