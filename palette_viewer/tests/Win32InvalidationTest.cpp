// The Win32 controls give the system one invalidation for all the changes
// of a handler: none while it draws, the control's whole area once the loop
// is about to take its next message, and nothing left after Repaint, which
// paints at once. It needs a display (under Wine, an X server), so the Wine
// real-window test runs it.
#include "Win32FormTest.h"
#include "Win32Window.h"

namespace {

bool Same(const RECT& one, const RECT& other)
{
    return EqualRect(&one, &other) != FALSE;
}

class Win32InvalidationTest : public Win32FormTest {
protected:
    void SetUp() override
    {
        Win32FormTest::SetUp();
        // Whatever the first show left to paint.
        InvalidateWaitingWindows();
        UpdateWindow(handle_);
        image_ = static_cast<Win32Window*>(form_->Image2->Native())->Handle();
    }

    // The part of the control that the system has marked for painting.
    RECT Waiting() const
    {
        RECT update{};
        GetUpdateRect(image_, &update, FALSE);
        return update;
    }

    HWND image_ = nullptr;
};

TEST_F(Win32InvalidationTest, AHandlersChangesReachTheSystemOnceBeforeTheNextMessage)
{
    const RECT nothing{};
    RECT whole;
    GetClientRect(image_, &whole);
    ASSERT_TRUE(Same(Waiting(), nothing));

    // 256 cells drawn: the system is told nothing yet.
    TPaletteTable table{};
    table[7] = {10, 20, 30, 0};
    form_->DrawRDGQuadArray(table, *form_->Image2);
    EXPECT_TRUE(Same(Waiting(), nothing));
    // Before the next message: the whole control, once.
    InvalidateWaitingWindows();
    EXPECT_TRUE(Same(Waiting(), whole));
    UpdateWindow(image_);
    EXPECT_TRUE(Same(Waiting(), nothing));
    InvalidateWaitingWindows();
    EXPECT_TRUE(Same(Waiting(), nothing));

    // Repaint paints the changes at once; nothing of them waits after it.
    form_->DrawRDGQuadArray(table, *form_->Image2);
    form_->Image2->Repaint();
    EXPECT_TRUE(Same(Waiting(), nothing));
    InvalidateWaitingWindows();
    EXPECT_TRUE(Same(Waiting(), nothing));
}

}  // namespace
