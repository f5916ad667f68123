// Pictures and the drawing surface: the graphic kinds that a picture can
// hold, the canvas that draws on a bitmap, and the colour-table read
// through a device context.
#pragma once

#include "BitmapReader.h"
#include "ByteSource.h"
#include "MetafileReader.h"
#include "Raster.h"
#include "WinTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCanvas;

class TGraphic {
public:
    virtual ~TGraphic() = default;

    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // What an image control paints: straight 0xAARRGGBB pixels, or nothing.
    virtual const Raster* DisplayPixels() const = 0;
    // Whether every one of those pixels has alpha 255, so that they may be
    // copied rather than blended.
    virtual bool Opaque() const = 0;
    // Replaces the content from a file's bytes; on failure the graphic is
    // left for the caller to discard.
    virtual void LoadFromSource(const ByteSource& source) = 0;

    // Called after every change of the content.
    std::function<void()> OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

class TBitmap final : public TGraphic {
public:
    TBitmap();
    // A bitmap in the display's own format, without a colour table.
    TBitmap(int width, int height, TColor fill);
    ~TBitmap() override;

    bool Empty() const override { return pixels_.Empty(); }
    int Width() const override { return pixels_.Width(); }
    int Height() const override { return pixels_.Height(); }
    const Raster* DisplayPixels() const override { return &pixels_; }
    bool Opaque() const override { return true; }
    void LoadFromSource(const ByteSource& source) override;

    // The colour table that the bitmap was read with; empty for bitmaps of
    // more than 8 bits per pixel and for run-length encoded ones.
    const std::vector<RGBQUAD>& ColorTable() const { return colorTable_; }
    // The headers of the file that the bitmap was read from; none for a
    // bitmap made in the display's format or read from an empty file.
    const std::optional<DibHeader>& FileHeader() const { return fileHeader_; }
    Raster& Pixels() { return pixels_; }
    const Raster& Pixels() const { return pixels_; }

    // The same surface on every access.
    TCanvas& Canvas();

private:
    friend class TCanvas;

    Raster pixels_;
    std::vector<RGBQUAD> colorTable_;
    std::optional<DibHeader> fileHeader_;
    std::unique_ptr<TCanvas> canvas_;
};

class TIcon final : public TGraphic {
public:
    bool Empty() const override { return pixels_.Empty(); }
    int Width() const override { return pixels_.Width(); }
    int Height() const override { return pixels_.Height(); }
    const Raster* DisplayPixels() const override { return &pixels_; }
    // Icons carry real alpha.
    bool Opaque() const override { return false; }
    void LoadFromSource(const ByteSource& source) override;

private:
    Raster pixels_;
};

// A WMF or EMF picture: its size from the header, and its records as the
// file holds them, for a system that plays metafiles to draw. It has no
// pixels of its own.
class TMetafile final : public TGraphic {
public:
    bool Empty() const override { return !loaded_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    const Raster* DisplayPixels() const override { return nullptr; }
    bool Opaque() const override { return false; }
    void LoadFromSource(const ByteSource& source) override;

    MetafileKind Kind() const { return kind_; }
    // The whole file, placeable header included; empty for a file larger
    // than MaxMetafileBytes, which is checked but never drawn.
    const std::vector<std::uint8_t>& Records() const { return records_; }

private:
    bool loaded_ = false;
    int width_ = 0;
    int height_ = 0;
    MetafileKind kind_ = MetafileKind::Windows;
    std::vector<std::uint8_t> records_;
};

// A device context with a bitmap selected into it.
struct DeviceContext {
    TBitmap* selectedBitmap = nullptr;
};

// Copies up to count entries of the colour table of the bitmap selected into
// dc, from entry start, and returns how many it copied. A bitmap without a
// table, or no bitmap, copies nothing. Entries past those copied stay as they were.
unsigned GetDIBColorTable(HDC dc, unsigned start, unsigned count, RGBQUAD* colors);

struct TBrush {
    TColor Color = clWhite;
};

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap);

    TBrush Brush;

    // Fills Left <= x < Right, Top <= y < Bottom with the brush colour,
    // clipped to the bitmap. The colour table is never touched.
    void FillRect(const TRect& rect);
    TColor Pixels(int x, int y) const;

    HDC Handle() { return &deviceContext_; }

private:
    TBitmap& bitmap_;
    DeviceContext deviceContext_;
};

class TPicture {
public:
    TPicture();
    ~TPicture();

    // Chooses the graphic kind by the file's extension and reads the file.
    // On failure the previous graphic stays.
    void LoadFromFile(const std::string& path);

    // A picture that is read only hands out its graphic read only.
    TGraphic* Graphic() { return graphic_.get(); }
    const TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // The graphic as a bitmap, or nullptr when it is something else.
    TBitmap* Bitmap() { return dynamic_cast<TBitmap*>(graphic_.get()); }
    const TBitmap* Bitmap() const { return dynamic_cast<const TBitmap*>(graphic_.get()); }

    std::function<void()> OnChange;

private:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }

    std::unique_ptr<TGraphic> graphic_;
};

// The bitmap of a picture that is to be drawn on. Raises EInvalidOperation
// ("Can only modify an image if it contains a bitmap") for an icon, a
// metafile or no graphic at all.
TBitmap& BitmapToModify(TPicture& picture);
