// The native window under every form and control of the Windows backend, and
// the few rules that all of them share: the module's instance, colours as
// the system takes them, and the C++ object that each window carries.
#pragma once

#include "NativeWidgets.h"
#include "WinTypes.h"
#include "WindowsApi.h"

#include <string>

inline HINSTANCE Instance()
{
    return GetModuleHandleA(nullptr);
}

// TColor and COLORREF share their layout: red in the low byte. A system
// colour is whatever the system has now, so it is resolved where it is painted.
inline COLORREF ToColorRef(TColor color)
{
    if (IsSystemColor(color))
        return GetSysColor(int(color & 0xFF));
    return static_cast<COLORREF>(color & 0xFFFFFF);
}

struct TFont;

// The font of a form and its controls; the caller deletes it.
HFONT CreateFontOf(const TFont& font);

// Every native window keeps its C++ object in its user data.
template <class Window>
Window* WindowOf(HWND handle)
{
    return reinterpret_cast<Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
}

// The C++ object of a window of one of our classes, made known to the
// window with its first message.
template <class Window>
Window* AttachedWindow(HWND handle, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        window->Attach(handle);
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    return WindowOf<Window>(handle);
}

// A tooltip window of the common controls on form, holding tool, that wraps
// its text at half the screen's width; nullptr when none can be made. The
// caller destroys it.
HWND CreateTooltipWindow(HWND form, TOOLINFOA tool);

// Owns its window (and whatever handles a derived window adds), so it is
// never copied.
class Win32Window : public NativeWindow {
public:
    Win32Window() = default;
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    HWND Handle() const { return handle_; }
    // The handle arrives with the first message, before CreateWindowExA returns.
    void Attach(HWND handle) { handle_ = handle; }

    void Show() override;
    void SetText(const std::string& text) override;
    // Marks the whole window for painting, once, when the loop takes its
    // next message (see InvalidateWaitingWindows) or when Repaint asks: a
    // handler that changes a control many times costs the system one
    // invalidation, each a round trip to the window server under Wine.
    void Invalidate() override;
    // Paints the window now, what waited included.
    void Repaint() override;
    void SetFocus() override;

protected:
    HWND handle_ = nullptr;

private:
    friend void InvalidateWaitingWindows();
    void InvalidateNow();
    // Off the list of windows waiting for their invalidation, where it is on it.
    void LeaveWaitingList();

    bool invalidationWaits_ = false;
};

// Gives the system every invalidation that waits. The message loop calls it
// before it takes each message, and so does every modal loop before it
// starts (a message box, the save dialog), so that what a handler drew shows
// while the box is up.
void InvalidateWaitingWindows();
