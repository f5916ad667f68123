// The command's modes: which files a run takes, and what each mode reads
// from them and writes.
#include "ExtractCommand.h"

#include "AtomicFile.h"
#include "ByteSource.h"
#include "Exceptions.h"
#include "ExtractInputs.h"
#include "ExtractOptions.h"
#include "ExtractReport.h"
#include "Graphics.h"
#include "Limits.h"
#include "LoadWalk.h"
#include "PaletteFormats.h"
#include "PictureColorTable.h"
#include "SysUtils.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>

#ifndef PALETTE_EXTRACT_VERSION
#error "the build gives the version"
#endif

namespace {

// The name without its extension, for the formats that name the palette.
std::string PaletteName(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string extension = ExtractFileExtension(name);
    return extension.empty() && name.find('.') == std::string::npos
               ? name
               : name.substr(0, name.size() - extension.size() - 1);
}

// What a file holds, for extraction, when it holds no table to write.
[[noreturn]] void RaiseNoTable(const std::string& what, const std::optional<DibHeader>& header)
{
    throw Exception(what + " (" + WhyLoadCopiesNoTable(header) + ")");
}

class Command {
public:
    Command(const Options& options, std::ostream& out, std::ostream& err) : options_(options), out_(out), err_(err) {}

    int Run();

private:
    // Each PATH as the system finds it, once: what it is, or why it is not there.
    void FindPaths();
    // The files to handle, in order: each picture file PATH, and the entries
    // of each folder PATH as the folder search gives them.
    std::vector<std::string> ExpandInputs();
    // Where each mode writes: a palette for each input, one palette, or the report.
    std::vector<std::string> Outputs() const;
    std::vector<std::string> Destinations() const;
    // False, with the message, when an output that exists is one of the
    // inputs under any name; nothing is written then.
    bool OutputsAreNoInputs(const std::vector<std::string>& outputs);
    // A PATH that names nothing fails with the system's text, before Load
    // would look at its extension.
    void RequireReachable(std::size_t input) const;
    void ReportFailure(const std::string& name, const std::exception& error);
    void Write(const std::string& destination, std::span<const std::uint8_t> bytes);
    void OutputFailed(const std::exception& error);
    // Lines of a report: on standard output at once, so that they keep their
    // order with the messages on standard error; into a file in pieces of
    // ReportPiece bytes, which replaces the old file only once it is whole.
    void ReportLine(const std::string& line);
    void SendReport();
    void FinishReport();
    bool ReportToFile() const { return options_.output.value_or("-") != "-"; }
    // Where input k lies: its entry of an open folder, which it is opened
    // from, or for a picture file PATH nothing beyond the path.
    FolderEntry EntryOf(std::size_t input) const;
    // Input k's table as Load would copy it; a picture that is no bitmap stops the walk.
    std::vector<RGBQUAD> TableLoadWouldCopy(std::size_t input);
    // The table that extraction writes: for a file that Load reads, as Load
    // copies it or, with --stored, as the file stores it; any other file's
    // table as its reader finds it.
    std::vector<RGBQUAD> TableToExtract(const std::string& path);
    std::vector<RGBQUAD> StoredTable(const std::string& path);
    PaletteFormat Format() const { return options_.format.value_or(PaletteFormat::RgbQuad); }
    bool OnePictureFile() const { return options_.paths.size() == 1 && !paths_.front().isFolder; }
    bool OutputIsFolder() const { return outputFolder_.has_value(); }
    // With one picture file, a palette named after it in the current folder:
    // beside the picture it would stop the viewer's walk of that folder.
    std::string DefaultOutput() const { return ExtractFileName(inputs_.front()) + PaletteFormatExtension(Format()); }

    void Extract();
    void Merge();
    void List();
    void Compare();
    void Check();

    struct FoundPath {
        int error = 0;  // the system's code when the path names nothing
        bool isFolder = false;
        FileIdentity identity;
    };

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<FoundPath> paths_;              // one for each PATH
    std::optional<FileIdentity> outputFolder_;  // -o when it names a folder
    std::vector<std::string> inputs_;
    // Beside each input: the folder that lists it, where its name starts in
    // the input, and what the folder read says it is.
    struct InputPlace {
        std::shared_ptr<const OpenFolder> folder;
        std::size_t nameStart = 0;
        EntryKind kind = EntryKind::Unknown;
    };
    std::vector<InputPlace> places_;
    std::map<std::size_t, int> unreachable_;  // inputs that name nothing, with the system's code
    std::vector<std::string> destinations_;
    std::string report_;                          // what has not gone to the file yet
    std::optional<AtomicFileWriter> reportFile_;  // opened with the first piece
    bool reportFailed_ = false;                   // the file's failure was shown
    bool failed_ = false;
};

void Command::FindPaths()
{
    for (const std::string& path : options_.paths) {
        FoundPath found;
        FileStatus status;
        found.error = GetFileStatus(path, status);
        found.isFolder = found.error == 0 && status.isFolder;
        found.identity = status.identity;
        paths_.push_back(found);
    }
    FileStatus status;
    if (options_.output && GetFileStatus(*options_.output, status) == 0 && status.isFolder)
        outputFolder_ = status.identity;
}

std::vector<std::string> Command::ExpandInputs()
{
    std::vector<std::string> inputs;
    for (std::size_t k = 0; k < options_.paths.size(); ++k) {
        const std::string& path = options_.paths[k];
        if (paths_[k].error != 0)
            unreachable_.emplace(inputs.size(), paths_[k].error);
        if (!paths_[k].isFolder) {
            inputs.push_back(path);
            places_.emplace_back();
            continue;
        }
        const int result = WalkFolder(path, [&](const TSearchRec& searchRec, const std::string& entryPath) {
            inputs.push_back(entryPath);
            // Each entry is opened from the folder kept open here: no walk
            // of the folder's path for each, however deep it lies.
            FolderEntry entry = CurrentEntry(searchRec);
            places_.push_back({std::move(entry.folder), inputs.back().size() - searchRec.Name.size(), entry.kind});
        });
        if (result != 0) {
            // The window says nothing here; a batch must not take an unreadable folder for an empty one.
            err_ << ShownText(path) << ": " << ShownText(FailureDisplayText(SysErrorMessage(result))) << '\n';
            failed_ = true;
        }
    }
    return inputs;
}

std::vector<std::string> Command::Outputs() const
{
    switch (options_.mode) {
    case Mode::Extract:
        return Destinations();
    case Mode::Merge:
        return {options_.output.value_or(OnePictureFile() ? DefaultOutput() : "-")};
    case Mode::List:
    case Mode::Compare:
    case Mode::Check:
        break;
    }
    return {options_.output.value_or("-")};
}

std::vector<std::string> Command::Destinations() const
{
    if (OnePictureFile() && !OutputIsFolder())
        return {options_.output.value_or(DefaultOutput())};
    // A palette file among the pictures would stop the viewer's walk at it.
    for (std::size_t k = 0; k < options_.paths.size(); ++k)
        if (paths_[k].isFolder && paths_[k].identity == *outputFolder_)
            throw UsageError("-o must not be a folder that is read: " + options_.paths[k]);
    std::vector<std::string> destinations;
    std::map<std::string, std::string> inputOf;
    for (const std::string& input : inputs_) {
        const std::string destination =
            JoinPath(*options_.output, ExtractFileName(input) + PaletteFormatExtension(Format()));
        const auto [earlier, added] = inputOf.emplace(destination, input);
        if (!added)
            throw UsageError(earlier->second + " and " + input + " would both write " + destination);
        destinations.push_back(destination);
    }
    return destinations;
}

bool Command::OutputsAreNoInputs(const std::vector<std::string>& outputs)
{
    // Only a file that exists can be harmed, and a device or a pipe is
    // written into rather than replaced: most runs stop here without looking
    // at a single input.
    std::vector<std::pair<FileIdentity, std::size_t>> existing;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        FileStatus status;
        if (outputs[k] != "-" && GetFileStatus(outputs[k], status) == 0 && status.isRegularFile)
            existing.emplace_back(status.identity, k);
    }
    if (existing.empty())
        return true;
    const auto order = [](const FileIdentity& a, const FileIdentity& b) {
        return std::tie(a.device, a.file) < std::tie(b.device, b.file);
    };
    std::sort(existing.begin(), existing.end(), [&](const auto& a, const auto& b) { return order(a.first, b.first); });
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        FileStatus status;
        if (unreachable_.count(k) != 0 || GetFileStatus(inputs_[k], status) != 0)
            continue;
        const auto same = std::lower_bound(
            existing.begin(), existing.end(), status.identity,
            [&](const auto& entry, const FileIdentity& identity) { return order(entry.first, identity); });
        if (same != existing.end() && same->first == status.identity) {
            err_ << "palette-extract: the output " << ShownText(outputs[same->second]) << " is the input "
                 << ShownText(inputs_[k]) << "; nothing was written\n";
            failed_ = true;
            return false;
        }
    }
    return true;
}

void Command::RequireReachable(std::size_t input) const
{
    if (unreachable_.empty())
        return;
    if (const auto found = unreachable_.find(input); found != unreachable_.end())
        throw EFOpenError(SysErrorMessage(found->second));
}

void Command::ReportFailure(const std::string& name, const std::exception& error)
{
    // The lines so far first, so that a message stands after the files
    // before it where both streams reach one terminal.
    out_.flush();
    err_ << ShownText(name) << ": " << ShownFailure(error) << '\n';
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
        OutputFailed(error);
    }
}

void Command::OutputFailed(const std::exception& error)
{
    err_ << "palette-extract: " << ShownFailure(error) << '\n';
    failed_ = true;
}

// Big enough that a listing costs few writes, small enough that a report
// of any length holds little of itself.
constexpr std::size_t ReportPiece = 64 << 10;

void Command::ReportLine(const std::string& line)
{
    if (!ReportToFile()) {
        // Flushed with the next message or at the end: one write per line
        // would cost a listing of a big folder as much as its reads.
        out_ << line;
        return;
    }
    report_ += line;
    if (report_.size() >= ReportPiece)
        SendReport();
}

void Command::SendReport()
{
    if (reportFailed_) {
        report_.clear();
        return;
    }
    try {
        if (!reportFile_)
            reportFile_.emplace(*options_.output);
        reportFile_->Append(std::span(reinterpret_cast<const std::uint8_t*>(report_.data()), report_.size()));
    } catch (const std::exception& error) {
        // Shown once; the rest of the run goes on without a file, as the
        // inputs' own messages are still worth having.
        OutputFailed(error);
        reportFailed_ = true;
    }
    report_.clear();
}

void Command::FinishReport()
{
    if (!ReportToFile())
        return;
    SendReport();
    if (reportFailed_)
        return;
    try {
        reportFile_->Commit();
    } catch (const std::exception& error) {
        OutputFailed(error);
    }
}

FolderEntry Command::EntryOf(std::size_t input) const
{
    const InputPlace& place = places_[input];
    if (!place.folder)
        return {};
    return {place.folder, inputs_[input].substr(place.nameStart), place.kind};
}

std::vector<RGBQUAD> Command::TableLoadWouldCopy(std::size_t input)
{
    PictureColorTable picture = ReadPictureColorTable(inputs_[input], EntryOf(input));
    if (picture.kind != PictureKind::Bitmap)
        throw EInvalidOperation(Messages::CanOnlyModifyBitmap);
    return std::move(picture.colorTable);
}

std::vector<RGBQUAD> Command::TableToExtract(const std::string& path)
{
    if (!LoadReadsFile(path))
        return ReadPaletteInputFile(path).table;
    if (options_.stored)
        return StoredTable(path);
    PictureColorTable picture = ReadPictureColorTable(path);
    if (picture.kind != PictureKind::Bitmap)
        throw EInvalidOperation(Messages::CanOnlyModifyBitmap);
    // An empty palette file would pass for a table of black.
    if (picture.colorTable.empty())
        RaiseNoTable(NoTableThatLoadCopies, picture.header);
    return std::move(picture.colorTable);
}

std::vector<RGBQUAD> Command::StoredTable(const std::string& path)
{
    if (PictureKindOfFile(path) != PictureKind::Bitmap)
        throw EInvalidOperation(Messages::CanOnlyModifyBitmap);
    const FileSource file(path);
    const std::optional<BitmapFileInfo> info = ReadBitmapFileInfoUnlessEmpty(file);
    if (!info || info->dib.storedEntries == 0)
        RaiseNoTable("no colour table in the file", info ? std::optional(info->dib.header) : std::nullopt);
    // Cutting the table short would lose entries without a word.
    if (info->dib.storedEntries > Limits::MaxColorTableEntries)
        throw Exception("the file holds " + std::to_string(info->dib.storedEntries) +
                        " colour-table entries, more than the " + std::to_string(Limits::MaxColorTableEntries) +
                        " of a palette");
    return ReadStoredColorTable(file, info->dib);
}

void Command::Extract()
{
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        std::vector<std::uint8_t> bytes;
        try {
            RequireReachable(k);
            bytes = EncodePalette(Format(), PaletteOfTable(TableToExtract(inputs_[k]), PaletteName(inputs_[k])));
        } catch (const std::exception& error) {
            ReportFailure(inputs_[k], error);
            continue;
        }
        Write(destinations_[k], bytes);
    }
}

void Command::Merge()
{
    Palette palette;
    palette.count = static_cast<unsigned>(palette.entries.size());
    palette.name = options_.paths.size() == 1 ? PaletteName(options_.paths.front()) : "merged";
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        try {
            RequireReachable(k);
            CopyWalkTable(TableLoadWouldCopy(k), palette.entries);
        } catch (const std::exception& error) {
            ReportFailure(inputs_[k], error);
        }
    }
    // A walk that a file would stop leaves a palette nobody asked for; an
    // existing output stays as it was instead.
    if (failed_)
        return;
    Write(destinations_.front(), EncodePalette(Format(), palette));
}

void Command::List()
{
    // JSON too goes out object by object, so that a listing of a million
    // files holds no more than their names.
    std::size_t objects = 0;
    if (options_.json)
        ReportLine("[");
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        const std::string& input = inputs_[k];
        std::string text;
        try {
            RequireReachable(k);
            const InputTable table = ReadInputTable(input, EntryOf(k));
            if (options_.json)
                text = table.picture ? ListObject(input, *table.picture) : ListObject(input, *table.other);
            else
                text = table.picture ? ListLine(input, *table.picture) : ListLine(input, *table.other);
        } catch (const std::exception& error) {
            ReportFailure(input, error);
            if (!options_.json)
                continue;
            text = ListFailureObject(input, FailureDisplayText(error));
        }
        if (options_.json)
            text.insert(0, objects++ == 0 ? "\n  " : ",\n  ");
        ReportLine(text);
    }
    if (options_.json)
        ReportLine(objects == 0 ? "]\n" : "\n]\n");
    FinishReport();
}

void Command::Compare()
{
    struct Group {
        std::vector<RGBQUAD> table;
        std::vector<std::string> names;
    };
    std::vector<Group> groups;
    // Groups by a hash of their table, so that many different tables cost
    // no comparison of each with all the others.
    std::unordered_multimap<std::size_t, std::size_t> groupsByHash;
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        try {
            RequireReachable(k);
            std::vector<RGBQUAD> table = ReadInputTable(inputs_[k], EntryOf(k)).Table();
            const std::size_t hash = std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(RGBQUAD)));
            auto [same, end] = groupsByHash.equal_range(hash);
            while (same != end && groups[same->second].table != table)
                ++same;
            // The names move into the groups: nothing reads the inputs after this.
            if (same != end) {
                groups[same->second].names.push_back(std::move(inputs_[k]));
            } else {
                groupsByHash.emplace(hash, groups.size());
                groups.push_back({std::move(table), {std::move(inputs_[k])}});
            }
        } catch (const std::exception& error) {
            ReportFailure(inputs_[k], error);
        }
    }
    ReportLine(GroupCountLine(groups.size()));
    for (std::size_t g = 0; g < groups.size(); ++g)
        ReportLine(GroupLine(g + 1, groups[g].table, groups[g].names));
    const auto compare = [&](const Group& first, const Group& second) {
        ReportLine(ShownText(first.names.front()) + " and " + ShownText(second.names.front()) + ": " +
                   Differences(first.table, second.table));
    };
    // Pair by pair, so that a batch of many different tables never waits for all of them.
    if (options_.comparison == Comparison::EveryPair) {
        for (std::size_t first = 0; first < groups.size(); ++first)
            for (std::size_t second = first + 1; second < groups.size(); ++second)
                compare(groups[first], groups[second]);
    } else if (!groups.empty()) {
        // The earliest of the largest groups, when several are as large.
        const auto reference = options_.comparison == Comparison::AgainstFirst
                                   ? groups.begin()
                                   : std::max_element(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
                                         return a.names.size() < b.names.size();
                                     });
        for (auto group = groups.begin(); group != groups.end(); ++group)
            if (group != reference)
                compare(*reference, *group);
    }
    if (options_.failOnDifference && groups.size() > 1)
        failed_ = true;
    FinishReport();
}

void Command::Check()
{
    for (std::size_t k = 0; k < inputs_.size(); ++k) {
        const std::string& input = inputs_[k];
        try {
            RequireReachable(k);
            // The walk's own step, nothing drawn.
            TPicture picture;
            TPaletteTable table{};
            LoadWalkStep(picture, input, table);
            ReportLine(ShownText(input) + ": ok\n");
        } catch (const std::exception& error) {
            ReportFailure(input, error);
        }
    }
    FinishReport();
}

int Command::Run()
{
    FindPaths();
    if (options_.mode == Mode::Extract && !OnePictureFile() && !OutputIsFolder())
        throw UsageError("with several inputs or a folder, -o must name an existing folder "
                         "(or give --merge, --list, --compare or --check)");
    inputs_ = ExpandInputs();
    destinations_ = Outputs();
    if (!OutputsAreNoInputs(destinations_))
        return ExitStatus::FileFailed;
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
        err << "palette-extract: " << ShownText(error.what()) << '\n' << ShortUsage;
        return ExitStatus::UsageError;
    }
}
