// A button's native window: a system BUTTON on its form, in the form's font.
#pragma once

#include "Win32Window.h"

class TButton;
class Win32FormWindow;

class Win32ButtonWindow final : public Win32Window {
public:
    Win32ButtonWindow(TButton& button, Win32FormWindow& form);

    void Click();

private:
    TButton& button_;
};
