/*
 * Finds out which format a file has and runs that format's reader. Detection gathers the first
 * bytes, the lowered extension and the source into one set of facts and tries the rules in turn.
 * The kind found selects a row of the format table, whose unit does the reading. Detection and
 * reading both work on the same open source.
 */
#include "PaletteInput.h"

#include "PictureColorTable.h"
#include "SysUtils.h"

#include <algorithm>

namespace {

// Whether extension is one of the words of extensions, or extensions names none.
bool HasOneOf(std::string_view extension, std::string_view extensions)
{
    // The list is words separated by single spaces. For "txt" in "pal txt", the first word fails,
    // four characters are removed, and "txt" then matches.
    if (extensions.empty())
        return true;
    while (!extensions.empty()) {
        const std::size_t end = extensions.find(' ');
        if (extensions.substr(0, end) == extension)
            return true;
        extensions.remove_prefix(end == std::string_view::npos ? extensions.size() : end + 1);
    }
    return false;
}

bool Matches(const DetectionRule& rule, const FileFacts& file)
{
    // A rule's unset parts match any file: no extensions, a size of 0, a null content. The content
    // test runs last, only once extension and size agree.
    return HasOneOf(file.extension, rule.extensions) && (rule.size == 0 || rule.size == file.source.Size()) &&
           (rule.content == nullptr || rule.content(file));
}

}  // namespace

const FormatUnit& UnitOf(InputKind kind)
{
    const auto row = std::find_if(FormatTable.begin(), FormatTable.end(),
                                  [kind](const FormatRow& each) { return each.kind == kind; });
    if (row == FormatTable.end())
        throw Exception("no file format of kind " + std::to_string(static_cast<int>(kind)));
    return *row->unit;
}

const char* InputKindName(InputKind kind)
{
    return UnitOf(kind).name;
}

std::optional<InputKind> DetectInputKind(const ByteSource& source, std::string_view extension)
{
    std::array<std::uint8_t, DetectionHeadBytes> headBytes{};
    const std::string lowered = LowerCaseAnsi(std::string(extension));
    // The head spans only as many bytes as ReadAt reports, so a short file does not show the
    // array's zero filling as content.
    const FileFacts file{std::span<const std::uint8_t>(headBytes.data(), source.ReadAt(0, headBytes)), lowered, source};
    // The first match wins, so a broad rule placed before a narrow one would hide it.
    for (const DetectionRule& rule : DetectionOrder)
        if (Matches(rule, file))
            return rule.kind;
    return std::nullopt;
}

PaletteInput ReadPaletteInput(InputKind kind, const ByteSource& source)
{
    PaletteInput input = UnitOf(kind).read(source);
    // Set here, after the reader returns, so the kind is right whatever the reader left in it.
    input.kind = kind;
    return input;
}

PaletteInput ReadPaletteInputFile(const std::string& path, const FolderEntry& entry)
{
    const FileSource file(path, entry);
    const std::optional<InputKind> kind = DetectInputKind(file, ExtractFileExtension(path));
    if (!kind) {
        // The throw below is reached only when this call returns, that is, when it has no
        // objection to the extension.
        PictureKindOfFile(path);  // raises Load's message for the extension
        throw EInvalidGraphic("Unknown palette or picture file");
    }
    return ReadPaletteInput(*kind, file);
}
