// The Win32 window takes a drop as Explorer delivers one: a WM_DROPFILES
// message whose HDROP is built here, wide paths and all. It needs a display
// (under Wine, an X server), so the Wine real-window test runs it.
#include "BitmapBytes.h"
#include "SysUtils.h"
#include "Win32FormTest.h"

#include <cstring>
#include <shlobj.h>

using namespace BitmapBytes;

namespace {

TPaletteTable Merged(TPaletteTable palette, const std::vector<RGBQUAD>& table)
{
    std::copy(table.begin(), table.end(), palette.begin());
    return palette;
}

// The block that Explorer hands a window: DROPFILES, then each path as wide
// characters with its terminating zero, then one zero more.
HGLOBAL BuildDrop(const std::vector<std::wstring>& paths)
{
    std::size_t characters = 1;
    for (const std::wstring& path : paths)
        characters += path.size() + 1;
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(block));
    header->pFiles = sizeof(DROPFILES);  // where the paths start
    header->pt = POINT{300, 150};        // the drop's point in the client area
    header->fNC = FALSE;                 // in the client area
    header->fWide = TRUE;                // wide characters
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

class Win32DropTest : public Win32FormTest {
protected:
    void SetUp() override
    {
        Application->OnException = [this](TObject*, const std::exception& error) { failures_.push_back(error.what()); };
        // genew holds a picture of its own, which a drop must not walk.
        std::filesystem::create_directories(app_ / "genew");
        app_.Write("genew/sample.bmp", EightBit(DistinctTable(256, 250)));
        Win32FormTest::SetUp();
    }

    // Posts the drop and handles every message that it leads to.
    void Drop(const std::vector<std::wstring>& paths)
    {
        ASSERT_TRUE(PostMessageW(handle_, WM_DROPFILES, reinterpret_cast<WPARAM>(BuildDrop(paths)), 0));
        for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    std::wstring Art(const std::wstring& name) const { return art_.Path().wstring() + L"\\" + name; }

    TemporaryFolder art_;
    std::vector<std::string> failures_;
};

TEST_F(Win32DropTest, TheFormAcceptsDroppedFiles)
{
    EXPECT_NE(GetWindowLongPtrW(handle_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(Win32DropTest, DroppedFilesAreWalkedInTheirOrderAtOnce)
{
    const auto eight = DistinctTable(256, 1);
    const auto four = DistinctTable(16, 90);
    art_.Write("eight.bmp", EightBit(eight));
    art_.Write("four.bmp", FourBit(four));

    Drop({Art(L"eight.bmp"), Art(L"four.bmp")});
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(form_->LoadPaths().size(), 2u);
    EXPECT_EQ(form_->Caption(), "four.bmp");
    EXPECT_EQ(CurrentPalette, Merged(Merged({}, eight), four));
    char title[64] = {};
    GetWindowTextA(handle_, title, sizeof title);
    EXPECT_STREQ(title, "four.bmp");

    // A folder replaces them, and is walked as genew is.
    CurrentPalette = {};
    Drop({art_.Path().wstring()});
    EXPECT_EQ(form_->LoadPaths(), std::vector<std::string>{art_.Path().string()});
    EXPECT_TRUE(form_->Caption() == "eight.bmp" || form_->Caption() == "four.bmp") << form_->Caption();
}

// A name that the ANSI code page cannot spell still opens, through its short
// form; a path that names nothing stops the walk with the message for a
// file that cannot be opened.
TEST_F(Win32DropTest, NamesOutsideTheCodePageOpenAndMissingOnesStop)
{
    const auto table = DistinctTable(256, 33);
    const std::wstring chinese = Art(L"\u753b\u50cf.bmp");
    const std::vector<std::uint8_t> bytes = EightBit(table);
    const HANDLE file =
        CreateFileW(chinese.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);

    Drop({chinese});
    EXPECT_TRUE(failures_.empty()) << failures_.front();
    EXPECT_EQ(CurrentPalette, Merged({}, table));

    const std::wstring missing = Art(L"gone.bmp");
    Drop({missing});
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_.front().rfind("Cannot open file \"" + AnsiPathOfWide(missing.c_str()) + "\". ", 0), 0u)
        << failures_.front();
    EXPECT_EQ(form_->Caption(), "gone.bmp");
}

}  // namespace
