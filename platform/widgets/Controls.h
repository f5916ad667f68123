// Components and controls: the object tree of a window. A control keeps its
// properties here and reaches the screen through a native window that the
// linked widget backend makes for it.
#pragma once

#include "NativeWidgets.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A component is owned by its owner, which destroys it with itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }

    std::string Name;

protected:
    // Destroys the owned components, the last made first.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> owned_;
};

class TForm;

// value * multiplier / divisor, rounded to the nearest whole number, halves
// away from zero.
int ScaledRounded(int value, int multiplier, int divisor);

// A visible control on a form. Its bounds are read when its native window
// is made; Repaint and Invalidate reach that window once it exists.
class TControl : public TComponent {
public:
    // The form owns the control and lists it among its controls in
    // creation order.
    explicit TControl(TForm* parent);
    // Leaves the parent's controls, so that the form never reaches a
    // control that is gone.
    ~TControl() override;

    void SetBounds(int left, int top, int width, int height);
    // Moves each edge, left, top, right and bottom, to edge * multiplier /
    // divisor, rounded to the nearest pixel.
    void ScaleBy(int multiplier, int divisor);

    // Paints the control before returning.
    void Repaint();
    // Marks the control to be painted by the message loop.
    void Invalidate();

    // Makes the native window, once; the form calls this in creation order.
    virtual void CreateNative(WidgetBackend& backend, NativeWindow& form) = 0;
    NativeWindow* Native() const { return native_.get(); }

    TForm* Parent() const { return parent_; }

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int TabOrder = -1;  // -1: takes no focus
    // Shown as a tooltip while the pointer rests on the control; read when
    // its native window is made, and changed afterwards with SetHint.
    // Empty: no tooltip.
    std::string Hint;
    void SetHint(const std::string& hint);

protected:
    std::unique_ptr<NativeWindow> native_;

private:
    TForm* parent_;
};
