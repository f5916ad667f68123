#include "PictureColorTable.h"

#include "Exceptions.h"
#include "MetafileReader.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>

namespace {

struct RegisteredPictureKind {
    const char* extension;
    PictureKind kind;
};

// Newest registration first, as the lookup runs.
constexpr std::array<RegisteredPictureKind, 4> RegisteredPictureKinds{{
    {"bmp", PictureKind::Bitmap},
    {"ico", PictureKind::Icon},
    {"emf", PictureKind::Metafile},
    {"wmf", PictureKind::Metafile},
}};

}  // namespace

std::string WhyLoadCopiesNoTable(const std::optional<DibHeader>& header)
{
    if (!header)
        return "empty file";
    if (IsRunLength(header->compression))
        return "run-length encoded";
    return std::to_string(header->bitCount) + " bits per pixel";
}

std::optional<PictureKind> PictureKindRegisteredFor(const std::string& path)
{
    const std::string key = LowerCaseAnsi(ExtractFileExtension(path));
    const auto registered = std::find_if(RegisteredPictureKinds.begin(), RegisteredPictureKinds.end(),
                                         [&](const RegisteredPictureKind& kind) { return key == kind.extension; });
    if (registered == RegisteredPictureKinds.end())
        return std::nullopt;
    return registered->kind;
}

PictureKind PictureKindOfFile(const std::string& path)
{
    if (const std::optional<PictureKind> kind = PictureKindRegisteredFor(path))
        return *kind;
    throw EInvalidGraphic("Unknown picture file extension (." + ExtractFileExtension(path) + ")");
}

PictureColorTable ReadPictureColorTable(const std::string& path)
{
    return ReadPictureColorTable(path, FolderEntry{});
}

PictureColorTable ReadPictureColorTable(const std::string& path, const FolderEntry& entry)
{
    PictureColorTable result;
    result.kind = PictureKindOfFile(path);
    const FileSource file(path, entry);
    switch (result.kind) {
    case PictureKind::Bitmap:
        if (std::optional<BitmapFileInfo> info = ReadBitmapFileInfoUnlessEmpty(file)) {
            result.header = info->dib.header;
            // Taken over rather than copied: a listing of a folder reads thousands.
            if (info->dib.StaysDeviceIndependent())
                result.colorTable = std::move(info->dib.colorTable);
        }
        break;
    case PictureKind::Metafile:
        ReadMetafileFile(file);
        break;
    case PictureKind::Icon:
        break;
    }
    return result;
}
