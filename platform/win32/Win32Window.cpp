#include "Forms.h"

// Last, since it brings windows.h.
#include "Win32Window.h"

#include <algorithm>
#include <vector>

namespace {

// The windows whose invalidation waits, in the order of their first change.
// Every window lives on the one thread of the loop.
std::vector<Win32Window*>& WaitingWindows()
{
    static std::vector<Win32Window*> windows;
    return windows;
}

}  // namespace

HFONT CreateFontOf(const TFont& font)
{
    // A negative height is the character's height without the leading.
    return CreateFontA(-font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
}

HWND CreateTooltipWindow(HWND form, TOOLINFOA tool)
{
    const HWND tooltip =
        CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr, Instance(), nullptr);
    if (tooltip == nullptr)
        return nullptr;
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN) / 2);
    return tooltip;
}

Win32Window::~Win32Window()
{
    LeaveWaitingList();
    // A form takes its child windows with it; theirs may be gone already.
    if (handle_ != nullptr && IsWindow(handle_))
        DestroyWindow(handle_);
}

void Win32Window::Show()
{
    ShowWindow(handle_, SW_SHOW);
}

void Win32Window::SetText(const std::string& text)
{
    SetWindowTextA(handle_, text.c_str());
}

void Win32Window::Invalidate()
{
    if (invalidationWaits_)
        return;
    invalidationWaits_ = true;
    WaitingWindows().push_back(this);
}

void Win32Window::Repaint()
{
    LeaveWaitingList();
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void InvalidateWaitingWindows()
{
    std::vector<Win32Window*> waiting;
    waiting.swap(WaitingWindows());
    for (Win32Window* window : waiting)
        window->InvalidateNow();
}

void Win32Window::LeaveWaitingList()
{
    if (!invalidationWaits_)
        return;
    std::vector<Win32Window*>& waiting = WaitingWindows();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
    invalidationWaits_ = false;
}

void Win32Window::InvalidateNow()
{
    invalidationWaits_ = false;
    if (handle_ != nullptr)
        InvalidateRect(handle_, nullptr, FALSE);
}

void Win32Window::SetFocus()
{
    ::SetFocus(handle_);
}
