// A form's top-level window: its background and font, the tab order of its
// controls, and scroll bars once the window is smaller than its controls.
#pragma once

#include "Win32Window.h"

#include <vector>

class TControl;
class TForm;
class Win32WidgetBackend;

class Win32FormWindow final : public Win32Window {
public:
    static constexpr char ClassName[] = "TPaletteViewerForm";
    // The window procedure of the class.
    static LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

    // Joins the backend's forms, and leaves them when it goes.
    Win32FormWindow(TForm& form, Win32WidgetBackend& backend);
    ~Win32FormWindow() override;

    TForm& Form() const { return form_; }
    HFONT Font() const { return font_; }
    int NextControlId() { return FirstControlId + controlCount_++; }

    // Keeps room for every control: past their right and bottom edges the
    // client area must scroll.
    void IncludeControl(const TControl& control, HWND handle);

    void Show() override;

private:
    // Control identifiers stay clear of IDOK and IDCANCEL, which the dialog
    // manager sends for Enter and Escape.
    static constexpr int FirstControlId = 100;

    struct TabStop {
        int order;
        HWND handle;
    };

    LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);
    // A brush of the form's colour as it is now: a system colour follows
    // the system's scheme.
    HBRUSH Background();
    void UpdateScrollBars();
    void Scroll(int bar, int request);
    void ScrollTo(int x, int y);
    bool ClickButton(HWND control);

    TForm& form_;
    Win32WidgetBackend& backend_;
    HBRUSH background_ = nullptr;
    COLORREF backgroundColour_ = 0;
    HFONT font_ = nullptr;
    int controlCount_ = 0;
    std::vector<TabStop> tabStops_;
    int contentWidth_ = 0;
    int contentHeight_ = 0;
    int scrollX_ = 0;
    int scrollY_ = 0;
    bool updatingScrollBars_ = false;
    bool shown_ = false;
    HWND focusedControl_ = nullptr;
};
