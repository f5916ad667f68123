#include "Graphics.h"

#include "BitmapReader.h"
#include "Exceptions.h"
#include "IconReader.h"
#include "Limits.h"
#include "MetafileReader.h"
#include "PictureColorTable.h"

#include <algorithm>
#include <array>

namespace {

// A colour as an opaque pixel of the surface, and back.
std::uint32_t PixelOfColor(TColor color)
{
    return Raster::Opaque(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor ColorOfPixel(std::uint32_t pixel)
{
    return RGBToColor((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TColor fill) : pixels_(width, height, PixelOfColor(fill)) {}

TBitmap::~TBitmap() = default;

void TBitmap::LoadFromSource(const ByteSource& source)
{
    DecodedBitmap decoded = ReadBitmapFile(source);
    pixels_ = std::move(decoded.pixels);
    colorTable_ = std::move(decoded.colorTable);
    fileHeader_ = decoded.header;
    Changed();
}

TCanvas& TBitmap::Canvas()
{
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(*this);
    return *canvas_;
}

void TIcon::LoadFromSource(const ByteSource& source)
{
    pixels_ = ReadIconFile(source).pixels;
    Changed();
}

void TMetafile::LoadFromSource(const ByteSource& source)
{
    const MetafileInfo info = ReadMetafileFile(source);
    width_ = info.width;
    height_ = info.height;
    kind_ = info.kind;
    records_.clear();
    if (source.Size() <= Limits::MaxMetafileBytes) {
        records_.resize(static_cast<std::size_t>(source.Size()));
        records_.resize(source.ReadAt(0, records_));
    }
    loaded_ = true;
    Changed();
}

unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, RGBQUAD* colors)
{
    if (dc == nullptr || dc->selectedBitmap == nullptr || colors == nullptr)
        return 0;
    const std::vector<RGBQUAD>& table = dc->selectedBitmap->ColorTable();
    if (start >= table.size())
        return 0;
    const unsigned copied = std::min<std::size_t>(count, table.size() - start);
    std::copy_n(table.begin() + start, copied, colors);
    return copied;
}

TCanvas::TCanvas(TBitmap& bitmap) : bitmap_(bitmap), deviceContext_{&bitmap} {}

void TCanvas::FillRect(const TRect& rect)
{
    Raster& pixels = bitmap_.pixels_;
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, pixels.Width());
    const int bottom = std::min(rect.Bottom, pixels.Height());
    const std::uint32_t pixel = PixelOfColor(Brush.Color);
    for (int y = top; y < bottom; ++y)
        std::fill(pixels.Row(y) + left, pixels.Row(y) + std::max(left, right), pixel);
    bitmap_.Changed();
}

TColor TCanvas::Pixels(int x, int y) const
{
    return ColorOfPixel(bitmap_.pixels_.Pixel(x, y));
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this] { Changed(); };
    Changed();
}

namespace {

std::unique_ptr<TGraphic> CreateGraphic(PictureKind kind)
{
    switch (kind) {
    case PictureKind::Bitmap:
        return std::make_unique<TBitmap>();
    case PictureKind::Icon:
        return std::make_unique<TIcon>();
    case PictureKind::Metafile:
        break;
    }
    return std::make_unique<TMetafile>();
}

}  // namespace

void TPicture::LoadFromFile(const std::string& path)
{
    const PictureKind kind = PictureKindOfFile(path);
    const FileSource file(path);
    std::unique_ptr<TGraphic> graphic = CreateGraphic(kind);
    graphic->LoadFromSource(file);
    SetGraphic(std::move(graphic));
}

TBitmap& BitmapToModify(TPicture& picture)
{
    TBitmap* bitmap = picture.Bitmap();
    if (bitmap == nullptr)
        throw EInvalidOperation(Messages::CanOnlyModifyBitmap);
    return *bitmap;
}
