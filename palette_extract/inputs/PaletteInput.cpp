#include "PaletteInput.h"

#include "AdobeSwatches.h"
#include "BitmapReader.h"
#include "ImagePalettes.h"
#include "PaletteFiles.h"
#include "PictureColorTable.h"
#include "PngDecoder.h"
#include "SysUtils.h"

#include <array>

namespace {

bool HasBitmapSignature(std::span<const std::uint8_t> head)
{
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

// The kinds that a signature tells, whatever the file is called.
std::optional<InputKind> KindBySignature(std::span<const std::uint8_t> head)
{
    if (HasPngSignature(head))
        return InputKind::Png;
    if (HasGifSignature(head))
        return InputKind::Gif;
    if (HasRiffPaletteSignature(head))
        return InputKind::Riff;
    if (HasJascSignature(head))
        return InputKind::Jasc;
    if (HasGplSignature(head))
        return InputKind::Gpl;
    if (HasAseSignature(head))
        return InputKind::Ase;
    if (HasPaintNetSignature(head))
        return InputKind::PaintNet;
    if (HasBitmapSignature(head))
        return InputKind::Bitmap;
    return std::nullopt;
}

// Files without a signature that their extension and size name: the raw
// palette files, whose every byte is an entry. The size is asked only for
// their extensions, since a stream is read to its end for it.
std::optional<InputKind> RawPaletteByName(std::string_view extension, const ByteSource& source)
{
    if (extension != "act" && extension != "pal" && extension != "rgb")
        return std::nullopt;
    const std::uint64_t size = source.Size();
    if (extension == "act" && (size == RgbFileSize || size == ActWithCountFileSize))
        return InputKind::Act;
    if ((extension == "pal" || extension == "rgb") && size == RgbFileSize)
        return InputKind::Rgb;
    if (extension == "pal" && size == RgbQuadFileSize)
        return InputKind::RgbQuad;
    return std::nullopt;
}

// Swatch files whose extension alone tells them; an Adobe Color file has no
// signature, and a .txt is Paint.NET's only when it starts as one.
std::optional<InputKind> SwatchFileByName(std::string_view extension, std::span<const std::uint8_t> head)
{
    if (extension == "aco")
        return InputKind::Aco;
    if (extension == "ase")
        return InputKind::Ase;
    if (extension == "hex")
        return InputKind::Hex;
    if (extension == "txt" && LooksLikePaintNetPalette(head))
        return InputKind::PaintNet;
    return std::nullopt;
}

// An ACT of 772 bytes names its count, at most 256, in the four bytes past the entries.
bool HasActTrailer(std::span<const std::uint8_t> trailer)
{
    const unsigned count = (trailer[0] << 8) | trailer[1];
    return count >= 1 && count <= 256;
}

}  // namespace

std::vector<std::uint8_t> AlphaWithTransparentIndex(std::size_t entries, std::size_t index)
{
    std::vector<std::uint8_t> alpha(entries, 0xFF);
    alpha.at(index) = 0;
    return alpha;
}

std::optional<std::size_t> TransparentIndexOf(const std::vector<std::uint8_t>& alpha)
{
    std::optional<std::size_t> transparent;
    for (std::size_t k = 0; k < alpha.size(); ++k) {
        if (alpha[k] == 0xFF)
            continue;
        if (alpha[k] != 0 || transparent)
            return std::nullopt;
        transparent = k;
    }
    return transparent;
}

std::optional<InputKind> DetectInputKind(const ByteSource& source, std::string_view extension)
{
    std::array<std::uint8_t, 24> headBytes{};  // as long as the longest header looked at: Paint.NET's first line
    const std::span<const std::uint8_t> head(headBytes.data(), source.ReadAt(0, headBytes));
    if (const std::optional<InputKind> kind = KindBySignature(head))
        return kind;
    const std::string lowered = LowerCaseAnsi(std::string(extension));
    // A palette file's name says more than a PCX or TGA header that its first
    // colours happen to resemble.
    if (const std::optional<InputKind> kind = RawPaletteByName(lowered, source))
        return kind;
    if (const std::optional<InputKind> kind = SwatchFileByName(lowered, head))
        return kind;
    if (LooksLikePcxHeader(head))
        return InputKind::Pcx;
    if (LooksLikeColorMappedTgaHeader(head))
        return InputKind::Tga;
    if (lowered == "png")
        return InputKind::Png;
    if (lowered == "gif")
        return InputKind::Gif;
    if (lowered == "pcx")
        return InputKind::Pcx;
    if (lowered == "tga" || lowered == "icb" || lowered == "vda" || lowered == "vst")
        return InputKind::Tga;
    if (lowered == "gpl")
        return InputKind::Gpl;
    if (lowered == "act" || lowered == "pal" || lowered == "rgb")
        return lowered == "act" ? InputKind::Act : InputKind::Rgb;  // of a wrong size: its reader says so
    const std::uint64_t size = source.Size();
    if (size == RgbQuadFileSize)
        return InputKind::RgbQuad;
    if (size == RgbFileSize)
        return InputKind::Rgb;
    std::array<std::uint8_t, 4> trailer{};
    if (size == ActWithCountFileSize && source.ReadAt(RgbFileSize, trailer) == trailer.size() && HasActTrailer(trailer))
        return InputKind::Act;
    return std::nullopt;
}

PaletteInput ReadPaletteInput(InputKind kind, const ByteSource& source)
{
    switch (kind) {
    case InputKind::Bitmap: {
        const BitmapFileInfo info = ReadBitmapFileInfo(source);
        std::vector<RGBQUAD> table = info.dib.ReportedColorTable();
        // As for a bitmap under its own name: no palette of black for a table that is not there.
        if (table.empty())
            throw ENoColorTable("a bitmap of " + std::to_string(info.dib.header.bitCount) +
                                " bits per pixel with no table that Load copies");
        return {InputKind::Bitmap, std::move(table), std::to_string(info.dib.header.bitCount) + " bpp"};
    }
    case InputKind::Png:
        return ReadPngPalette(source);
    case InputKind::Gif:
        return ReadGifPalette(source);
    case InputKind::Pcx:
        return ReadPcxPalette(source);
    case InputKind::Tga:
        return ReadTgaPalette(source);
    case InputKind::RgbQuad:
        return ReadRgbQuadPalette(source);
    case InputKind::Rgb:
        return ReadRgbPalette(source);
    case InputKind::Act:
        return ReadActPalette(source);
    case InputKind::Jasc:
        return ReadJascPalette(source);
    case InputKind::Gpl:
        return ReadGplPalette(source);
    case InputKind::Riff:
        return ReadRiffPalette(source);
    case InputKind::PaintNet:
        return ReadPaintNetPalette(source);
    case InputKind::Hex:
        return ReadHexPalette(source);
    case InputKind::Ase:
        return ReadAsePalette(source);
    case InputKind::Aco:
        break;
    }
    return ReadAcoPalette(source);
}

PaletteInput ReadPaletteInputFile(const std::string& path, const FolderEntry& entry)
{
    const FileSource file(path, entry);
    const std::optional<InputKind> kind = DetectInputKind(file, ExtractFileExtension(path));
    if (!kind) {
        PictureKindOfFile(path);  // raises Load's message for the extension
        throw EInvalidGraphic("Unknown palette or picture file");
    }
    return ReadPaletteInput(*kind, file);
}
