// A button's native window: a system BUTTON on its form, in the form's font,
// with the button's hint in a tooltip of its own.
#pragma once

#include "Win32Window.h"

class TButton;
class Win32FormWindow;

class Win32ButtonWindow final : public Win32Window {
public:
    Win32ButtonWindow(TButton& button, Win32FormWindow& form);
    ~Win32ButtonWindow() override;
    Win32ButtonWindow(const Win32ButtonWindow&) = delete;
    Win32ButtonWindow& operator=(const Win32ButtonWindow&) = delete;

    void Click();
    void SetHint(const std::string& hint) override;

private:
    // The tool that the tooltip shows for the button, with text.
    TOOLINFOA Tool(const std::string& text) const;

    TButton& button_;
    HWND form_;
    HWND tooltip_ = nullptr;
};
