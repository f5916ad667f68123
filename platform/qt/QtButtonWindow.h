// A button's native window: a push button that calls the button's Click
// when pressed, by the pointer, the space bar or Enter.
#pragma once

#include "NativeWidgets.h"

#include <QPushButton>

#include <string>

class QtFormWindow;

class QtButtonWindow final : public QPushButton, public NativeWindow {
public:
    QtButtonWindow(TButton& button, QtFormWindow& form);

    void Show() override { show(); }
    void SetText(const std::string& text) override;
    void Invalidate() override { update(); }
    void Repaint() override { repaint(); }
    void SetFocus() override { setFocus(Qt::OtherFocusReason); }
    void SetHint(const std::string& hint) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TButton& button_;
};
