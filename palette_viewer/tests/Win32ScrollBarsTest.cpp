// The Win32 form's scroll bars follow the one rule both ways: a bar shows
// exactly while the client area that the window would have without bars is
// narrower (or lower) than the controls' right (or bottom) edge, one bar
// counting against the other's room. A bar shown once goes again as soon as
// the contents fit. It needs a display (under Wine, an X server), so the
// Wine real-window tests run it, at 96 and at 144 dpi.
#include "Win32FormTest.h"

#include <algorithm>

namespace {

class Win32ScrollBarsTest : public Win32FormTest {
protected:
    // The controls' extent in the client area, from the child windows
    // themselves, with the contents scrolled to their start.
    SIZE Contents() const
    {
        SIZE extent{0, 0};
        for (HWND child = GetWindow(handle_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!(GetWindowLongPtrA(child, GWL_STYLE) & WS_CHILD))
                continue;
            RECT place;
            GetWindowRect(child, &place);
            MapWindowPoints(HWND_DESKTOP, handle_, reinterpret_cast<POINT*>(&place), 2);
            extent.cx = std::max(extent.cx, place.right);
            extent.cy = std::max(extent.cy, place.bottom);
        }
        return extent;
    }

    // Gives the window the client area of width by height without bars.
    void SizeClientWithoutBars(LONG width, LONG height)
    {
        const LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE) & ~LONG_PTR(WS_HSCROLL | WS_VSCROLL);
        RECT outer{0, 0, width, height};
        AdjustWindowRectEx(&outer, DWORD(style), FALSE, DWORD(GetWindowLongPtrA(handle_, GWL_EXSTYLE)));
        SetWindowPos(handle_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&message);
        // The client area is the asked one, the bars shown taken from it.
        RECT client;
        GetClientRect(handle_, &client);
        const LONG_PTR now = GetWindowLongPtrA(handle_, GWL_STYLE);
        EXPECT_EQ(client.right + ((now & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0), width);
        EXPECT_EQ(client.bottom + ((now & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0), height);
    }

    bool Shows(DWORD bar) const { return (GetWindowLongPtrA(handle_, GWL_STYLE) & bar) != 0; }
};

TEST_F(Win32ScrollBarsTest, EachBarShowsExactlyWhileTheContentsDoNotFitAndGoesWhenTheyDo)
{
    const SIZE contents = Contents();
    ASSERT_GT(contents.cx, 100);
    ASSERT_GT(contents.cy, 100);
    const LONG barWidth = GetSystemMetrics(SM_CXVSCROLL);
    const LONG barHeight = GetSystemMetrics(SM_CYHSCROLL);
    struct Case {
        LONG width;
        LONG height;
        bool horizontal;
        bool vertical;
    };
    // Each size after one that showed bars, so that every bar must also go.
    const Case cases[] = {
        {contents.cx, contents.cy, false, false},
        {contents.cx - 1, contents.cy, true, true},  // the horizontal bar leaves the height short
        {contents.cx, contents.cy, false, false},
        {contents.cx - 1, contents.cy + barHeight, true, false},
        {contents.cx + 40, contents.cy + 40, false, false},
        {contents.cx + barWidth, contents.cy - 1, false, true},
        {contents.cx, contents.cy, false, false},
        {contents.cx + barWidth - 1, contents.cy - 1, true, true},  // the vertical bar leaves the width short
        {contents.cx + barWidth, contents.cy + barHeight, false, false},
        {contents.cx / 2, contents.cy / 2, true, true},
        {contents.cx, contents.cy, false, false},
    };
    for (const Case& size : cases) {
        SCOPED_TRACE(std::to_string(size.width) + " by " + std::to_string(size.height) + " for contents of " +
                     std::to_string(contents.cx) + " by " + std::to_string(contents.cy));
        SizeClientWithoutBars(size.width, size.height);
        EXPECT_EQ(Shows(WS_HSCROLL), size.horizontal);
        EXPECT_EQ(Shows(WS_VSCROLL), size.vertical);
        // A bar's page is what the client area shows of the contents.
        RECT client;
        GetClientRect(handle_, &client);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE | SIF_RANGE};
        if (size.horizontal && GetScrollInfo(handle_, SB_HORZ, &info)) {
            EXPECT_EQ(LONG(info.nPage), client.right);
            EXPECT_EQ(info.nMax + 1, contents.cx);
        }
        if (size.vertical && GetScrollInfo(handle_, SB_VERT, &info)) {
            EXPECT_EQ(LONG(info.nPage), client.bottom);
            EXPECT_EQ(info.nMax + 1, contents.cy);
        }
    }
}

}  // namespace
