#include "Unit1.h"

#include "AtomicFile.h"
#include "CellHint.h"
#include "Exceptions.h"
#include "LoadWalk.h"
#include "PaletteGrid.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

TForm1* Form1 = nullptr;
TPaletteTable CurrentPalette{};

namespace {

constexpr TColor clWindowText = clBlack;

void DrawPaletteGrid(const TPaletteTable& table, TImage& image)
{
    // The same surface for every cell: the picture does not change kind
    // while the grid is drawn on it.
    TCanvas& canvas = image.Canvas();
    for (int entry = 0; entry < int(table.size()); ++entry) {
        const RGBQUAD& colour = table[entry];
        canvas.Brush.Color = RGBToColor(colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
        canvas.FillRect(PaletteGrid::CellRect(entry));
    }
}

// The entry whose cell image shows at (x, y): only where the point is one of
// the pixels of the image's bitmap, since a grid is clipped to its bitmap.
std::optional<int> CellShownAt(const TImage& image, int x, int y)
{
    const TBitmap* bitmap = image.Picture.Bitmap();
    if (bitmap == nullptr || x >= bitmap->Width() || y >= bitmap->Height())
        return std::nullopt;
    return PaletteGrid::CellAt(x, y);
}

// Image1's grid shows the table that DrawBMPPal read from the picture's
// bitmap: its first 256 entries at most. Drawing never changes that table,
// so the bitmap's own table gives the same entries, and as many, without a
// surface to read through. An icon or a metafile never had a grid drawn on
// it, and an image without a picture shows none: no hint for either.
std::string Image1Hint(const TImage& image, int x, int y)
{
    const std::optional<int> entry = CellShownAt(image, x, y);
    if (!entry)
        return {};
    const TBitmap& bitmap = *image.Picture.Bitmap();
    const std::span<const RGBQUAD> table = bitmap.ColorTable();
    // The grid is black throughout, and the user is owed the reason.
    if (table.empty())
        return CellHintWithoutTable(*entry, bitmap.FileHeader());
    return CellHintText(*entry, table.first(std::min(table.size(), std::tuple_size_v<TPaletteTable>)));
}

// Image2 shows CurrentPalette: Load draws it there each time it writes it.
// Before the first grid Image2 has no picture and shows nothing to explain.
std::string Image2Hint(const TImage& image, int x, int y)
{
    const std::optional<int> entry = CellShownAt(image, x, y);
    return entry ? CellHintText(*entry, CurrentPalette) : std::string();
}

// How a path to genew is spelt: as the walk names it, the executable's
// folder, a separator and "genew", so that beside an executable in the root
// its paths, and the messages that name them, hold two separators in a row;
// or for the user to read, with one.
enum class GenewSpelling { AsTheWalkNamesIt, ForTheUser };

// The folder that Load walks when it is given nothing else: "genew" beside
// the executable.
std::string GenewPath(GenewSpelling spelling)
{
    const std::string executableFolder = ExtractFileDir(Application->ExeName());
    if (spelling == GenewSpelling::AsTheWalkNamesIt)
        return executableFolder + PathDelim + "genew";
    return JoinPath(executableFolder, "genew");
}

// The Load button's tooltip: the folder or the picture, or the first path
// and how many more.
std::string LoadPathsHint(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return GenewPath(GenewSpelling::ForTheUser);
    if (paths.size() == 1)
        return paths.front();
    return paths.front() + " and " + std::to_string(paths.size() - 1) + " more";
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
    Name = "Form1";
    Left = 237;
    Top = 198;
    Width = 553;
    Height = 354;
    SetCaption("Form1");
    Color = clBtnFace;
    Font = TFont{"MS Sans Serif", 11, clWindowText};

    // Created in this order; the image controls take no focus.
    Image2 = new TImage(this);
    Image2->Name = "Image2";
    // One pixel higher than the grid: its last row stays as the bitmap was made.
    Image2->SetBounds(272, 48, 256, 257);
    Image2->OnHint = [this](int x, int y) { return Image2Hint(*Image2, x, y); };

    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetBounds(8, 48, 256, 256);
    Image1->OnHint = [this](int x, int y) { return Image1Hint(*Image1, x, y); };

    Button1 = new TButton(this);
    Button1->Name = "Button1";
    Button1->SetBounds(8, 8, 57, 33);
    Button1->Caption = "Load";
    Button1->TabOrder = 0;
    Button1->Hint = LoadPathsHint(loadPaths_);
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

    Button2 = new TButton(this);
    Button2->Name = "Button2";
    Button2->SetBounds(72, 8, 89, 33);
    Button2->Caption = "Save Palette";
    Button2->TabOrder = 1;
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };

    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Name = "SaveDialog1";

    OnDropFiles = [this](TObject* sender, const std::vector<std::string>& paths) { FormDropFiles(sender, paths); };
}

void TForm1::Button1Click(TObject* /*sender*/)
{
    const auto walkEntry = [this](const TSearchRec& searchRec, const std::string& path) {
        LoadEntry(searchRec.Name, path);
    };
    // A missing or empty genew is no failure: the click changes nothing.
    if (loadPaths_.empty()) {
        WalkFolder(GenewPath(GenewSpelling::AsTheWalkNamesIt), walkEntry);
        return;
    }
    for (const std::string& path : loadPaths_) {
        FileStatus status;
        if (const int error = GetFileStatus(path, status); error != 0) {
            // Reached like an entry that cannot be opened, whatever its extension.
            SetCaption(ExtractFileName(path));
            RaiseFileOpenError(path, error);
        }
        if (!status.isFolder) {
            LoadEntry(ExtractFileName(path), path);
            continue;
        }
        // A folder the user named that cannot be read is no empty one.
        if (const int error = WalkFolder(path, walkEntry); error != 0) {
            SetCaption(ExtractFileName(path));
            RaiseFileOpenError(path, error);
        }
    }
}

void TForm1::LoadEntry(const std::string& name, const std::string& path)
{
    SetCaption(name);
    // Loads the picture, lets the grid be drawn on it, then keeps its table.
    LoadWalkStep(Image1->Picture, path, CurrentPalette, [this](HDC dc) {
        DrawBMPPal(dc, *Image1);
        Image1->Repaint();
    });
    DrawRDGQuadArray(CurrentPalette, *Image2);
    Image2->Repaint();
}

void TForm1::DrawBMPPal(HDC dc, TImage& image)
{
    // Cleared first: cells past the bitmap's own table show black.
    TPaletteTable table{};
    GetDIBColorTable(dc, 0, 256, table.data());
    DrawPaletteGrid(table, image);
}

void TForm1::DrawRDGQuadArray(TPaletteTable table, TImage& image)
{
    DrawPaletteGrid(table, image);
}

void TForm1::Button2Click(TObject* /*sender*/)
{
    if (!SaveDialog1->Execute())
        return;
    // The table's memory is the file: entry 0 to 255, blue, green, red, reserved.
    // Written beside the target and renamed over it, so a failure keeps the old
    // file and reaches the failure display instead of passing in silence.
    const auto bytes = std::as_bytes(std::span(CurrentPalette));
    WriteFileAtomically(SaveDialog1->FileName, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void TForm1::SetLoadPaths(std::vector<std::string> paths)
{
    loadPaths_ = std::move(paths);
    Button1->SetHint(LoadPathsHint(loadPaths_));
}

void TForm1::FormDropFiles(TObject* /*sender*/, const std::vector<std::string>& paths)
{
    SetLoadPaths(paths);
    Button1->Click();
}
