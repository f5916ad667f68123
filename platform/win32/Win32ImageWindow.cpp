#include "Win32ImageWindow.h"

#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Win32FormWindow.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// Timers of an image control: one fires when the pointer has rested for the
// system's hover time, the other watches for the pointer leaving while a
// hint shows. Plain timers, since the rest-and-leave tracking of the system
// does not report every rest under Wine.
constexpr UINT_PTR RestTimer = 1;
constexpr UINT_PTR LeaveTimer = 2;
constexpr UINT LeaveCheckMilliseconds = 100;

// The system's own playback of a metafile, at its own size from the
// control's top-left corner. A WMF with the placeable header becomes an
// enhanced metafile first; one without has no size, and shows nothing.
void PlayMetafile(SystemHDC dc, const TMetafile& metafile)
{
    constexpr std::size_t PlaceableHeaderBytes = 22;
    constexpr std::uint8_t PlaceableKey[] = {0xD7, 0xCD, 0xC6, 0x9A};
    const std::vector<std::uint8_t>& records = metafile.Records();
    if (records.empty() || metafile.Width() <= 0 || metafile.Height() <= 0)
        return;
    HENHMETAFILE picture = nullptr;
    if (metafile.Kind() == MetafileKind::Enhanced) {
        picture = SetEnhMetaFileBits(UINT(records.size()), records.data());
    } else {
        if (records.size() <= PlaceableHeaderBytes ||
            !std::equal(std::begin(PlaceableKey), std::end(PlaceableKey), records.begin()))
            return;
        // The extent in hundredths of a millimetre: the size is in pixels at 96 an inch.
        const METAFILEPICT extent{MM_ANISOTROPIC, MulDiv(metafile.Width(), 2540, 96),
                                  MulDiv(metafile.Height(), 2540, 96), nullptr};
        picture = SetWinMetaFileBits(UINT(records.size() - PlaceableHeaderBytes), records.data() + PlaceableHeaderBytes,
                                     dc, &extent);
    }
    if (picture == nullptr)
        return;
    const RECT bounds{0, 0, metafile.Width(), metafile.Height()};
    PlayEnhMetaFile(dc, picture, &bounds);
    DeleteEnhMetaFile(picture);
}

}  // namespace

Win32ImageWindow::Win32ImageWindow(TImage& image, Win32FormWindow& form) : image_(image)
{
    handle_ = CreateWindowExA(0, ClassName, "", WS_CHILD | WS_VISIBLE, image.Left, image.Top, image.Width, image.Height,
                              form.Handle(), nullptr, Instance(), this);
    form.IncludeControl(image, handle_);
    // The control places and shows the tip itself, so that the text always
    // belongs to the point where the pointer came to rest.
    tooltip_ = CreateTooltipWindow(form.Handle(), Tool());
}

Win32ImageWindow::~Win32ImageWindow()
{
    if (tooltip_ != nullptr && IsWindow(tooltip_))
        DestroyWindow(tooltip_);
}

TOOLINFOA Win32ImageWindow::Tool() const
{
    TOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;  // the size that every version of the common controls takes
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = const_cast<char*>(hint_.c_str());
    return tool;
}

void Win32ImageWindow::PointerMoved(int x, int y)
{
    if (tooltip_ == nullptr)
        return;
    if (!hint_.empty() && image_.HintAt(x, y) != hint_)
        HideHint();
    // Every move starts the rest anew.
    UINT restMilliseconds = 400;
    SystemParametersInfoA(SPI_GETMOUSEHOVERTIME, 0, &restMilliseconds, 0);
    SetTimer(handle_, RestTimer, restMilliseconds, nullptr);
}

void Win32ImageWindow::TimerElapsed(UINT_PTR timer)
{
    POINT pointer;
    GetCursorPos(&pointer);
    const bool over = WindowFromPoint(pointer) == handle_;
    if (timer == LeaveTimer) {
        if (!over)
            HideHint();
        return;
    }
    KillTimer(handle_, RestTimer);
    if (!over)
        return;
    POINT at = pointer;
    ScreenToClient(handle_, &at);
    std::string hint = image_.HintAt(at.x, at.y);
    if (hint.empty()) {
        HideHint();
        return;
    }
    hint_ = std::move(hint);
    TOOLINFOA tool = Tool();
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    // Below and right of the pointer, clear of its arrow.
    SendMessageA(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(pointer.x + 12, pointer.y + 18));
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    SetTimer(handle_, LeaveTimer, LeaveCheckMilliseconds, nullptr);
}

void Win32ImageWindow::HideHint()
{
    if (tooltip_ == nullptr || hint_.empty())
        return;
    KillTimer(handle_, LeaveTimer);
    TOOLINFOA tool = Tool();
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    hint_.clear();
}

// The picture unscaled from the top-left corner, clipped at the control's
// edges, and the form's colour wherever the picture does not reach. Icons
// carry alpha; they are blended over that colour, as they would show over
// the form.
void Win32ImageWindow::Paint()
{
    PAINTSTRUCT paint;
    const SystemHDC dc = BeginPaint(handle_, &paint);
    RECT client;
    GetClientRect(handle_, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (width > 0 && height > 0) {
        const COLORREF background = ToColorRef(image_.Parent()->Color);
        const std::uint32_t red = GetRValue(background), green = GetGValue(background), blue = GetBValue(background);
        buffer_.assign(std::size_t(width) * height, (red << 16) | (green << 8) | blue);

        const TGraphic* graphic = image_.Picture.Graphic();
        const Raster* pixels = graphic != nullptr ? graphic->DisplayPixels() : nullptr;
        if (pixels != nullptr && !pixels->Empty()) {
            const int shownWidth = std::min(width, pixels->Width());
            const int shownHeight = std::min(height, pixels->Height());
            for (int y = 0; y < shownHeight; ++y) {
                const std::uint32_t* source = pixels->Row(y);
                std::uint32_t* target = buffer_.data() + std::size_t(y) * width;
                for (int x = 0; x < shownWidth; ++x) {
                    const std::uint32_t pixel = source[x];
                    const std::uint32_t alpha = pixel >> 24;
                    if (alpha == 255) {
                        target[x] = pixel & 0xFFFFFF;
                        continue;
                    }
                    const auto blend = [alpha](std::uint32_t over, std::uint32_t under) {
                        return (over * alpha + under * (255 - alpha) + 127) / 255;
                    };
                    target[x] = (blend((pixel >> 16) & 0xFF, red) << 16) | (blend((pixel >> 8) & 0xFF, green) << 8) |
                                blend(pixel & 0xFF, blue);
                }
            }
        }

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first, as the raster holds it
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, buffer_.data(), &info, DIB_RGB_COLORS);
        // A metafile has no pixels: the system draws its records over the background.
        if (const auto* metafile = dynamic_cast<const TMetafile*>(graphic))
            PlayMetafile(dc, *metafile);
    }
    EndPaint(handle_, &paint);
}

LRESULT CALLBACK Win32ImageWindow::Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Win32ImageWindow* window = AttachedWindow<Win32ImageWindow>(handle, message, lParam);
    if (window != nullptr) {
        try {
            if (message == WM_PAINT) {
                window->Paint();
                return 0;
            }
            if (message == WM_ERASEBKGND)
                return 1;  // the paint covers every pixel
            switch (message) {
            case WM_MOUSEMOVE:
                window->PointerMoved(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                return 0;
            case WM_TIMER:
                window->TimerElapsed(wParam);
                return 0;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                window->HideHint();
                return 0;
            default:
                break;
            }
        } catch (...) {
            Application->HandleException(nullptr);
            return 0;
        }
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}
