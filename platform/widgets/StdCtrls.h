// The button: our layer's equivalent of the class library's StdCtrls unit.
#pragma once

#include "Controls.h"

#include <string>

class TButton : public TControl {
public:
    explicit TButton(TForm* parent) : TControl(parent) { TabOrder = 0; }

    // Runs OnClick; a failure in it goes to the application's failure
    // display and never leaves this call.
    void Click() noexcept;

    void CreateNative(WidgetBackend& backend, NativeWindow& form) override;

    std::string Caption;
    TNotifyEvent OnClick;
};
