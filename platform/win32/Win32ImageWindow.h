// An image control's native window: it paints the picture's own pixels over
// the form's colour and shows the control's hint where the pointer rests.
#pragma once

#include "Win32Window.h"

#include <cstdint>
#include <string>
#include <vector>

class TImage;
class Win32FormWindow;

class Win32ImageWindow final : public Win32Window {
public:
    static constexpr char ClassName[] = "TPaletteViewerImage";
    // The window procedure of the class.
    static LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

    Win32ImageWindow(TImage& image, Win32FormWindow& form);
    ~Win32ImageWindow() override;

private:
    void Paint();

    // The hint shows when the pointer rests, and goes when it moves to a
    // point with another hint, when it leaves the control, or on a click.
    void PointerMoved(int x, int y);
    void TimerElapsed(UINT_PTR timer);
    void HideHint();

    TOOLINFOA Tool() const;

    TImage& image_;
    std::vector<std::uint32_t> buffer_;
    HWND tooltip_ = nullptr;
    std::string hint_;  // the text shown, empty while none shows
};
