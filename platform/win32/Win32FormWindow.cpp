#include "Win32FormWindow.h"

#include "Controls.h"
#include "Forms.h"
#include "SysUtils.h"
#include "Win32ButtonWindow.h"
#include "Win32WidgetBackend.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// How far one click on a scroll bar's arrow moves the contents.
constexpr int ScrollLine = 8;

// The paths of a drop, in its order, spelt as the ANSI routines take them;
// the drop is released.
std::vector<std::string> DroppedPaths(HDROP drop)
{
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT k = 0; k < count; ++k) {
        const UINT length = DragQueryFileW(drop, k, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        if (DragQueryFileW(drop, k, path.data(), length + 1) != length)
            continue;
        path.resize(length);
        paths.push_back(AnsiPathOfWide(path.c_str()));
    }
    DragFinish(drop);
    return paths;
}

}  // namespace

Win32FormWindow::Win32FormWindow(TForm& form, Win32WidgetBackend& backend) : form_(form), backend_(backend)
{
    backend_.AddForm(*this);
    font_ = CreateFontOf(form.Font);
    // The stored place and size are the outer ones, frame and title bar included.
    // Owned by the application's window, which carries the task-bar button.
    handle_ =
        CreateWindowExA(0, ClassName, form.Caption().c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, form.Left,
                        form.Top, form.Width, form.Height, backend_.ApplicationWindow(), nullptr, Instance(), this);
    // Files dropped from Explorer arrive as WM_DROPFILES.
    if (form.OnDropFiles)
        DragAcceptFiles(handle_, TRUE);
}

Win32FormWindow::~Win32FormWindow()
{
    if (handle_ != nullptr && IsWindow(handle_))
        DestroyWindow(handle_);
    handle_ = nullptr;
    if (background_ != nullptr)
        DeleteObject(background_);
    DeleteObject(font_);
    backend_.RemoveForm(*this);
}

void Win32FormWindow::IncludeControl(const TControl& control, HWND handle)
{
    contentWidth_ = std::max(contentWidth_, control.Left + control.Width);
    contentHeight_ = std::max(contentHeight_, control.Top + control.Height);
    if (control.TabOrder >= 0)
        tabStops_.push_back({control.TabOrder, handle});
}

void Win32FormWindow::Show()
{
    if (!shown_) {
        shown_ = true;
        // Tab walks the controls in z-order, so they are stacked by tab order.
        std::stable_sort(tabStops_.begin(), tabStops_.end(),
                         [](const TabStop& a, const TabStop& b) { return a.order < b.order; });
        for (const TabStop& stop : tabStops_)
            SetWindowPos(stop.handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UpdateScrollBars();
        backend_.ShowApplicationWindow();
        // The first show follows the launcher: maximized, minimized or normal.
        ShowWindow(handle_, SW_SHOWDEFAULT);
        UpdateWindow(handle_);
        // Minimized, the program is its task-bar button alone.
        if (IsIconic(handle_)) {
            ShowWindow(handle_, SW_SHOWNOACTIVATE);
            backend_.Minimize();
        }
        return;
    }
    ShowWindow(handle_, SW_SHOW);
}

void Win32FormWindow::UpdateScrollBars()
{
    // Showing or hiding a bar resizes the client area, which sends WM_SIZE
    // back here; the guard keeps that from deciding again halfway.
    if (updatingScrollBars_)
        return;
    updatingScrollBars_ = true;
    // The decision is taken with the client area that the window would
    // have without bars, so that a bar goes as soon as the contents fit
    // again: the bars shown now give their room back first.
    RECT client;
    GetClientRect(handle_, &client);
    const LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = GetSystemMetrics(SM_CYHSCROLL);
    const LONG width = client.right + ((style & WS_VSCROLL) ? barWidth : 0);
    const LONG height = client.bottom + ((style & WS_HSCROLL) ? barHeight : 0);
    // One bar takes room from the other's direction, which may then need
    // its bar too.
    bool horizontal = contentWidth_ > width;
    bool vertical = contentHeight_ > height;
    for (int pass = 0; pass < 2; ++pass) {
        horizontal = horizontal || (vertical && contentWidth_ > width - barWidth);
        vertical = vertical || (horizontal && contentHeight_ > height - barHeight);
    }
    // A bar's range is the contents' extent, its page what the client area
    // shows; the system shows the bar exactly when the page is the shorter.
    const auto setBar = [this](int bar, int extent, LONG shown, int position) {
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_RANGE | SIF_PAGE | SIF_POS,
                        0,
                        extent - 1,
                        UINT(std::max<LONG>(shown, 0)),
                        position,
                        0};
        SetScrollInfo(handle_, bar, &info, TRUE);
    };
    setBar(SB_HORZ, contentWidth_, width - (vertical ? barWidth : 0), scrollX_);
    setBar(SB_VERT, contentHeight_, height - (horizontal ? barHeight : 0), scrollY_);
    updatingScrollBars_ = false;
    // The system clamps the positions to the new ranges; the contents follow.
    SCROLLINFO position{sizeof(SCROLLINFO), SIF_POS};
    GetScrollInfo(handle_, SB_HORZ, &position);
    const int x = position.nPos;
    GetScrollInfo(handle_, SB_VERT, &position);
    ScrollTo(x, position.nPos);
}

void Win32FormWindow::Scroll(int bar, int request)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL};
    GetScrollInfo(handle_, bar, &info);
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP:
        position -= ScrollLine;
        break;
    case SB_LINEDOWN:
        position += ScrollLine;
        break;
    case SB_PAGEUP:
        position -= int(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += int(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = info.nMin;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        return;
    }
    const int last = std::max(info.nMin, info.nMax - int(info.nPage) + 1);
    position = std::clamp(position, info.nMin, last);
    SCROLLINFO moved{sizeof(SCROLLINFO), SIF_POS};
    moved.nPos = position;
    SetScrollInfo(handle_, bar, &moved, TRUE);
    ScrollTo(bar == SB_HORZ ? position : scrollX_, bar == SB_VERT ? position : scrollY_);
}

void Win32FormWindow::ScrollTo(int x, int y)
{
    if (x == scrollX_ && y == scrollY_)
        return;
    ScrollWindowEx(handle_, scrollX_ - x, scrollY_ - y, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    scrollX_ = x;
    scrollY_ = y;
}

bool Win32FormWindow::ClickButton(HWND control)
{
    if (control == nullptr || GetParent(control) != handle_)
        return false;
    char className[16] = {};
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "BUTTON") != 0)
        return false;
    if (Win32ButtonWindow* button = WindowOf<Win32ButtonWindow>(control)) {
        button->Click();
        return true;
    }
    return false;
}

HBRUSH Win32FormWindow::Background()
{
    const COLORREF colour = ToColorRef(form_.Color);
    if (background_ == nullptr || colour != backgroundColour_) {
        if (background_ != nullptr)
            DeleteObject(background_);
        background_ = CreateSolidBrush(colour);
        backgroundColour_ = colour;
    }
    return background_;
}

LRESULT Win32FormWindow::Receive(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(handle_, &client);
        FillRect(reinterpret_cast<SystemHDC>(wParam), &client, Background());
        return 1;
    }
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(Background());
    case WM_SIZE:
        UpdateScrollBars();
        return 0;
    case WM_HSCROLL:
        Scroll(SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        Scroll(SB_VERT, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Each notch of the wheel scrolls three lines, up or down.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        for (int step = 0; step < 3 * std::abs(notches); ++step)
            Scroll(SB_VERT, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
        return 0;
    }
    case WM_COMMAND:
        // A click, or the space bar on a focused button.
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0 && ClickButton(reinterpret_cast<HWND>(lParam)))
            return 0;
        // Enter: no button is the default, so the dialog manager sends IDOK,
        // and the focused button takes it as a press.
        if (LOWORD(wParam) == IDOK && lParam == 0) {
            ClickButton(GetFocus());
            return 0;
        }
        return 0;
    case WM_ACTIVATE:
        // The focus goes back to the control that had it, after an error
        // box, the save dialog or another program.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus != nullptr && IsChild(handle_, focus))
                focusedControl_ = focus;
            return 0;
        }
        if (focusedControl_ != nullptr && IsWindow(focusedControl_)) {
            ::SetFocus(focusedControl_);
            return 0;
        }
        break;
    case WM_DROPFILES:
        form_.DropFiles(DroppedPaths(reinterpret_cast<HDROP>(wParam)));
        return 0;
    case WM_SYSCOMMAND:
        // The main form minimizes into the application's task-bar button.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && &form_ == Application->MainForm()) {
            backend_.Minimize();
            return 0;
        }
        break;
    case WM_DESTROY:
        if (&form_ == Application->MainForm())
            PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY: {
        const HWND closing = handle_;
        handle_ = nullptr;
        return DefWindowProcA(closing, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
}

LRESULT CALLBACK Win32FormWindow::Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32FormWindow* window = AttachedWindow<Win32FormWindow>(handle, message, lParam);
    if (window == nullptr)
        return DefWindowProcA(handle, message, wParam, lParam);
    // Every failure that escapes the handling of a message is shown, and
    // the loop goes on with the next message.
    try {
        return window->Receive(message, wParam, lParam);
    } catch (...) {
        Application->HandleException(nullptr);
        return 0;
    }
}
