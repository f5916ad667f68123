// The command's modes: which files a run takes, and what each mode reads
// from them and writes.
#include "ExtractCommand.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "ExtractInputs.h"
#include "ExtractOptions.h"
#include "ExtractReport.h"
#include "Graphics.h"
#include "PaletteFormats.h"
#include "PictureColorTable.h"
#include "SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <span>

#ifndef PALETTE_EXTRACT_VERSION
#error "the build gives the version"
#endif

namespace {

bool IsFolder(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// The name without its extension, for the formats that name the palette.
std::string PaletteName(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string extension = ExtractFileExtension(name);
    return extension.empty() && name.find('.') == std::string::npos ? name : name.substr(0, name.size() - extension.size() - 1);
}

class Command {
public:
    Command(const Options& options, std::ostream& out, std::ostream& err) : options_(options), out_(out), err_(err) {}

    int Run();

private:
    // The files to handle, in order: each picture file PATH, and the entries
    // of each folder PATH as the folder search gives them.
    std::vector<std::string> ExpandInputs();
    void ReportFailure(const std::string& name, const std::exception& error);
    void Write(const std::string& destination, std::span<const std::uint8_t> bytes);
    void WriteText(const std::string& destination, const std::string& text);
    // Lines of a report: on standard output at once, so that they keep their
    // order with the messages on standard error; into a file all at the end.
    void ReportLine(const std::string& line);
    void FinishReport();
    // A picture's table as Load would copy it; a picture that is no bitmap stops the walk.
    std::vector<RGBQUAD> TableLoadWouldCopy(const std::string& path);
    // That, for a file that Load reads; any other file's table as its reader finds it.
    std::vector<RGBQUAD> TableToExtract(const std::string& path);
    PaletteFormat Format() const { return options_.format.value_or(PaletteFormat::RgbQuad); }
    bool OnePictureFile() const { return options_.paths.size() == 1 && !IsFolder(options_.paths.front()); }

    void Extract();
    void Merge();
    void List();
    void Compare();
    void Check();

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<std::string> inputs_;
    std::string report_;
    bool failed_ = false;
};

std::vector<std::string> Command::ExpandInputs()
{
    std::vector<std::string> inputs;
    for (const std::string& path : options_.paths) {
        if (!IsFolder(path)) {
            inputs.push_back(path);
            continue;
        }
        TSearchRec searchRec;
        const int result = FindFirst(JoinPath(path, "*.*"), faAnyFile, searchRec);
        if (result != 0) {
            // The window says nothing here; a batch must not take an unreadable folder for an empty one.
            err_ << path << ": " << FailureDisplayText(SysErrorMessage(result)) << '\n';
            failed_ = true;
            continue;
        }
        do {
            if (searchRec.Name == "." || searchRec.Name == "..")
                continue;
            inputs.push_back(JoinPath(path, searchRec.Name));
        } while (FindNext(searchRec) == 0);
    }
    return inputs;
}

void Command::ReportFailure(const std::string& name, const std::exception& error)
{
    // The lines so far first, so that a message stands after the files
    // before it where both streams reach one terminal.
    out_.flush();
    err_ << name << ": " << FailureDisplayText(error) << '\n';
    err_.flush();
    failed_ = true;
}

void Command::Write(const std::string& destination, std::span<const std::uint8_t> bytes)
{
    try {
        if (destination == "-") {
            out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out_.flush();
        } else {
            WriteFileAtomically(destination, bytes);
        }
    } catch (const std::exception& error) {
        err_ << "palette-extract: " << FailureDisplayText(error) << '\n';
        failed_ = true;
    }
}

void Command::WriteText(const std::string& destination, const std::string& text)
{
    Write(destination, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Command::ReportLine(const std::string& line)
{
    if (options_.output.value_or("-") == "-") {
        // Flushed with the next message or at the end: one write per line
        // would cost a listing of a big folder as much as its reads.
        out_ << line;
    } else {
        report_ += line;
    }
}

void Command::FinishReport()
{
    if (options_.output.value_or("-") != "-")
        WriteText(*options_.output, report_);
}

std::vector<RGBQUAD> Command::TableLoadWouldCopy(const std::string& path)
{
    PictureColorTable picture = ReadPictureColorTable(path);
    if (picture.kind != PictureKind::Bitmap)
        throw EInvalidOperation(Messages::CanOnlyModifyBitmap);
    return std::move(picture.colorTable);
}

std::vector<RGBQUAD> Command::TableToExtract(const std::string& path)
{
    if (LoadReadsFile(path))
        return TableLoadWouldCopy(path);
    return ReadPaletteInputFile(path).table;
}

void Command::Extract()
{
    std::vector<std::string> destinations;
    if (!OnePictureFile() || (options_.output && IsFolder(*options_.output))) {
        // A palette file among the pictures would stop the viewer's walk at it.
        for (const std::string& path : options_.paths) {
            std::error_code ignored;
            if (IsFolder(path) && std::filesystem::equivalent(path, *options_.output, ignored))
                throw UsageError("-o must not be a folder that is read: " + path);
        }
        std::map<std::string, std::string> inputOf;
        for (const std::string& input : inputs_) {
            const std::string destination = JoinPath(*options_.output, ExtractFileName(input) + PaletteFormatExtension(Format()));
            const auto [earlier, added] = inputOf.emplace(destination, input);
            if (!added)
                throw UsageError(earlier->second + " and " + input + " would both write " + destination);
            destinations.push_back(destination);
        }
    } else {
        destinations.push_back(options_.output.value_or(inputs_.front() + PaletteFormatExtension(Format())));
    }
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = EncodePalette(Format(), PaletteOfTable(TableToExtract(inputs_[k]), PaletteName(inputs_[k])));
        } catch (const std::exception& error) {
            ReportFailure(inputs_[k], error);
            continue;
        }
        Write(destinations[k], bytes);
    }
}

void Command::Merge()
{
    Palette palette;
    palette.count = static_cast<unsigned>(palette.entries.size());
    palette.name = options_.paths.size() == 1 ? PaletteName(options_.paths.front()) : "merged";
    for (const std::string& input : inputs_) {
        try {
            const std::vector<RGBQUAD> table = TableLoadWouldCopy(input);
            std::copy_n(table.begin(), std::min(table.size(), palette.entries.size()), palette.entries.begin());
        } catch (const std::exception& error) {
            ReportFailure(input, error);
        }
    }
    // A walk that a file would stop leaves a palette nobody asked for; an
    // existing output stays as it was instead.
    if (failed_)
        return;
    const std::string fallback = OnePictureFile() ? inputs_.front() + PaletteFormatExtension(Format()) : "-";
    Write(options_.output.value_or(fallback), EncodePalette(Format(), palette));
}

void Command::List()
{
    std::vector<std::string> objects;
    for (const std::string& input : inputs_) {
        try {
            const InputTable table = ReadInputTable(input);
            if (!options_.json)
                ReportLine(table.picture ? ListLine(input, *table.picture) : ListLine(input, *table.other));
            else
                objects.push_back(table.picture ? ListObject(input, *table.picture) : ListObject(input, *table.other));
        } catch (const std::exception& error) {
            ReportFailure(input, error);
            objects.push_back(ListFailureObject(input, FailureDisplayText(error)));
        }
    }
    if (options_.json)
        ReportLine(JsonArray(objects));
    FinishReport();
}

void Command::Compare()
{
    struct Group {
        std::vector<RGBQUAD> table;
        std::vector<std::string> names;
    };
    std::vector<Group> groups;
    for (const std::string& input : inputs_) {
        try {
            std::vector<RGBQUAD> table = ReadInputTable(input).Table();
            const auto same = std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return group.table == table; });
            if (same != groups.end())
                same->names.push_back(input);
            else
                groups.push_back({std::move(table), {input}});
        } catch (const std::exception& error) {
            ReportFailure(input, error);
        }
    }
    ReportLine(GroupCountLine(groups.size()));
    for (std::size_t g = 0; g < groups.size(); ++g)
        ReportLine(GroupLine(g + 1, groups[g].table, groups[g].names));
    // Pair by pair, so that a batch of many different tables never waits for all of them.
    for (std::size_t first = 0; first < groups.size(); ++first)
        for (std::size_t second = first + 1; second < groups.size(); ++second)
            ReportLine(groups[first].names.front() + " and " + groups[second].names.front() + ": " +
                       Differences(groups[first].table, groups[second].table));
    FinishReport();
}

void Command::Check()
{
    for (const std::string& input : inputs_) {
        try {
            // The steps of one entry of the walk that can fail, in its order.
            TPicture picture;
            picture.LoadFromFile(input);
            TBitmap& bitmap = BitmapToModify(picture);
            TPaletteTable table{};
            GetDIBColorTable(bitmap.Canvas().Handle(), 0, 256, table.data());
            ReportLine(input + ": ok\n");
        } catch (const std::exception& error) {
            ReportFailure(input, error);
        }
    }
    FinishReport();
}

int Command::Run()
{
    if (options_.mode == Mode::Extract && !OnePictureFile() && !(options_.output && IsFolder(*options_.output)))
        throw UsageError("with several inputs or a folder, -o must name an existing folder "
                         "(or give --merge, --list, --compare or --check)");
    inputs_ = ExpandInputs();
    switch (options_.mode) {
    case Mode::Extract:
        Extract();
        break;
    case Mode::Merge:
        Merge();
        break;
    case Mode::List:
        List();
        break;
    case Mode::Compare:
        Compare();
        break;
    case Mode::Check:
        Check();
        break;
    }
    return failed_ ? ExitStatus::FileFailed : ExitStatus::Success;
}

}  // namespace

int RunPaletteExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    try {
        const Options options = ParseOptions(arguments);
        if (options.help) {
            out << PaletteExtractHelp;
            return ExitStatus::Success;
        }
        if (options.version) {
            out << "palette-extract " << PALETTE_EXTRACT_VERSION << '\n';
            return ExitStatus::Success;
        }
        return Command(options, out, err).Run();
    } catch (const UsageError& error) {
        err << "palette-extract: " << error.what() << '\n' << ShortUsage;
        return ExitStatus::UsageError;
    }
}
