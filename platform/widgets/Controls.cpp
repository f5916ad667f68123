#include "Controls.h"

#include "Forms.h"

#include <algorithm>
#include <cstdint>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_ != nullptr)
        owner_->owned_.emplace_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_ != nullptr) {
        auto& siblings = owner_->owned_;
        const auto self = std::find_if(siblings.begin(), siblings.end(),
                                       [this](const std::unique_ptr<TComponent>& c) { return c.get() == this; });
        if (self != siblings.end()) {
            // This object is already being destroyed: its owner's list lets go
            // of the pointer rather than delete it a second time.
            static_cast<void>(self->release());
            siblings.erase(self);
        }
    }
}

void TComponent::DestroyComponents()
{
    while (!owned_.empty()) {
        std::unique_ptr<TComponent> component = std::move(owned_.back());
        owned_.pop_back();
        component->owner_ = nullptr;
    }
}

TControl::TControl(TForm* parent) : TComponent(parent), parent_(parent)
{
    parent_->controls_.push_back(this);
}

TControl::~TControl()
{
    std::erase(parent_->controls_, this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

int ScaledRounded(int value, int multiplier, int divisor)
{
    const std::int64_t product = std::int64_t(value) * multiplier;
    const std::int64_t half = divisor / 2;
    return int(((product < 0) == (divisor < 0) ? product + half : product - half) / divisor);
}

void TControl::ScaleBy(int multiplier, int divisor)
{
    const int right = ScaledRounded(Left + Width, multiplier, divisor);
    const int bottom = ScaledRounded(Top + Height, multiplier, divisor);
    Left = ScaledRounded(Left, multiplier, divisor);
    Top = ScaledRounded(Top, multiplier, divisor);
    Width = right - Left;
    Height = bottom - Top;
}

void TControl::Repaint()
{
    if (native_)
        native_->Repaint();
}

void TControl::SetHint(const std::string& hint)
{
    Hint = hint;
    if (native_)
        native_->SetHint(Hint);
}

void TControl::Invalidate()
{
    if (native_)
        native_->Invalidate();
}
