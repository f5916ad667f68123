// The image control: our layer's equivalent of the class library's ExtCtrls unit.
#pragma once

#include "Controls.h"
#include "Graphics.h"

#include <functional>
#include <string>

// The hint for the point (x, y) of a control, in its own pixels; empty for none.
using THintEvent = std::function<std::string(int x, int y)>;

// Shows its picture unscaled from the top-left corner, clipped at its edges.
class TImage : public TControl {
public:
    explicit TImage(TForm* parent);

    // The surface of the picture's bitmap. An image without a picture gets a
    // white bitmap of the control's size first; a picture of another kind
    // raises EInvalidOperation.
    TCanvas& Canvas();

    void CreateNative(WidgetBackend& backend, NativeWindow& form) override;

    // What the native window shows as a tooltip at (x, y): OnHint's text, or
    // empty when there is none. A failure in OnHint goes to the
    // application's failure display and never leaves this call.
    std::string HintAt(int x, int y) noexcept;

    TPicture Picture;
    // Asked whenever the pointer rests over the control; must change nothing.
    THintEvent OnHint;
};
