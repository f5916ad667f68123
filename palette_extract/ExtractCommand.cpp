// The command's modes: what each one reads from the inputs, and where it
// writes.
#include "ExtractCommand.h"

#include "AtomicFile.h"
#include "ByteSource.h"
#include "DescriptorBudget.h"
#include "Exceptions.h"
#include "ExtractInputs.h"
#include "ExtractOptions.h"
#include "ExtractReport.h"
#include "Graphics.h"
#include "HtmlReport.h"
#include "Limits.h"
#include "LoadWalk.h"
#include "OrderedWork.h"
#include "PaletteFormats.h"
#include "PictureColorTable.h"
#include "ProgressLine.h"
#ifndef _WIN32
#include "ProcessPool.h"
#endif
#include "SysUtils.h"
#include "UsedColours.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>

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

// Load draws on bitmaps only: any other picture stops its walk with this.
void RequireBitmap(PictureKind kind)
{
    if (kind != PictureKind::Bitmap)
        throw EInvalidOperation(Messages::CanOnlyModifyBitmap);
}

// What the leftover of a killed save is, for the user who meets it in a folder.
constexpr const char* UnfinishedSave = "an unfinished save, removed by the next save here";

class Command {
public:
    // Output and messages go through progress, which clears its line first.
    Command(const Options& options, ProgressLine& progress, bool outIsTerminal)
        : options_(options), progress_(progress), out_(progress.Output()), err_(progress.Messages()),
          outIsTerminal_(outIsTerminal)
    {
    }

    int Run();

private:
    // Each mode chooses its outputs, and writes nothing when one of them is
    // an input.
    void Extract();
    void Merge();
    // The folder that a palette within a mirrored tree goes in, made where it is missing.
    static void MakeFolderOf(const std::string& destination);
    void List();
    void Compare();
    void Check();

    // A palette for each input: with one picture file, the one -o names or
    // else DefaultOutput(); otherwise one in the -o folder for each input.
    std::vector<std::string> Destinations() const;
    // False, with the message, when an output that exists is one of the
    // inputs under any name; nothing is written then.
    bool OutputsAreNoInputs(const std::vector<std::string>& outputs);
    // Binary bytes would garble a terminal and tell the user nothing.
    void RefuseBinaryToTerminal(const std::string& destination) const;
    ReportWriter Report();
    // No more than the limit on open files has room for: the output is the same for any number.
    unsigned Jobs() const
    {
        const unsigned asked = options_.jobs != 0 ? options_.jobs : UsableProcessorCount();
        return static_cast<unsigned>(std::min<std::size_t>(asked, DescriptorBudget::MostWorkers()));
    }
    // produce for each input on Jobs() workers, consume in the inputs' order.
    // The workers are processes where the system has fork: threads of one
    // process all wait on its one file table to open and close files. The
    // progress line counts each file as it is consumed, here, whoever read it.
    template <class Result>
    void ForEachInput(const std::function<Result(std::size_t)>& produce,
                      const std::function<void(std::size_t, Outcome<Result>&)>& consume)
    {
        std::size_t consumed = 0;
        const std::function<void(std::size_t, Outcome<Result>&)> consumeAndCount = [&](std::size_t k,
                                                                                       Outcome<Result>& outcome) {
            // Memory that runs out while a result is taken fails that input
            // alone; the others are still read where memory allows.
            try {
                consume(k, outcome);
            } catch (const std::bad_alloc& error) {
                ReportFailure(inputs_->Name(k), error);
            }
            consumed = k + 1;
            progress_.FileRead();
        };
        try {
#ifdef _WIN32
            RunInOrder<Result>(inputs_->Count(), Jobs(), produce, consumeAndCount);
#else
            RunInOrderInProcesses<Result>(inputs_->Count(), Jobs(), produce, consumeAndCount);
#endif
        } catch (const std::bad_alloc&) {
            // No memory for the workers themselves: the inputs left are read
            // here, one at a time, which needs the least.
            const std::size_t from = consumed;
            RunInOrder<Result>(
                inputs_->Count() - from, 1, [&](std::size_t k) { return produce(from + k); },
                [&](std::size_t k, Outcome<Result>& outcome) { consumeAndCount(from + k, outcome); });
        }
    }

    // As ForEachInput, for the modes that take each input's name alone once
    // it is read. Where the walk is made as the inputs are read (no inputs_),
    // each worker makes it for itself and no list is kept.
    template <class Result>
    void ForEachNamedInput(const std::function<Result(std::size_t)>& produce,
                           const std::function<void(std::string&, Outcome<Result>&)>& consume)
    {
        // Memory that runs out while a result is taken fails that input alone.
        const auto consumeNamed = [&](std::string& name, Outcome<Result>& outcome) {
            try {
                consume(name, outcome);
            } catch (const std::bad_alloc& error) {
                ReportFailure(name, error);
            }
        };
        if (inputs_) {
            // The names move out: nothing reads an input after it is consumed.
            ForEachInput<Result>(produce, [&](std::size_t k, Outcome<Result>& outcome) {
                std::string name = inputs_->TakeName(k);
                consumeNamed(name, outcome);
            });
            return;
        }
        const std::function<void(std::string&, Outcome<Result>&)> consumeAndCount = [&](std::string& name,
                                                                                        Outcome<Result>& outcome) {
            consumeNamed(name, outcome);
            progress_.FileRead();
        };
        const std::function<void(const std::string&, bool)> tell = [&](const std::string& text, bool fails) {
            out_.flush();
            err_ << text;
            err_.flush();
            failed_ = failed_ || fails;
        };
        const auto walk = [&](const std::function<void(const ExtractInputs&, std::size_t)>& visit,
                              const ExtractInputs::Notice& notice) {
            ExtractInputs::Walk(paths_, found_, Rules(), visit, notice);
        };
#ifndef _WIN32
        if (Jobs() > 1) {
            RunWalkInProcesses<Result>(
                Jobs(),
                [&](ProcessPool::WalkSink& sink) {
                    walk(
                        [&](const ExtractInputs& inputs, std::size_t k) {
                            reading_ = &inputs;
                            sink.Input(k, inputs.Name(k), [&] { return ProcessPool::ToBytes(produce(k)); });
                        },
                        [&](const std::string& text, bool fails) { sink.Message(text, fails); });
                },
                consumeAndCount, tell);
            return;
        }
#endif
        walk(
            [&](const ExtractInputs& inputs, std::size_t k) {
                reading_ = &inputs;
                Outcome<Result> outcome;
                try {
                    outcome.value.emplace(produce(k));
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                std::string name = inputs.Name(k);
                consumeAndCount(name, outcome);
            },
            tell);
    }
    // A tree is walked as its files are read, in the modes of
    // ForEachNamedInput, where no output that exists may be one of the
    // inputs and no progress line needs the total; on Windows, whose jobs
    // are threads over a list, with one job.
    bool WalksAsItReads() const;
    ExpandRules Rules() const
    {
        // Load's walk takes a subfolder as an entry: --merge and --check see it so.
        const bool walksAsLoad = options_.mode == Mode::Merge || options_.mode == Mode::Check;
        return {options_.recursive, options_.follow, !options_.recursive && !walksAsLoad};
    }

    void ReportFailure(const std::string& name, const std::exception& error);
    // The leftover of a killed save holds a palette cut anywhere: no table
    // is taken from it.
    void RefuseUnfinishedSave(std::size_t input) const
    {
        if (reading_->IsUnfinishedSave(input))
            throw Exception(UnfinishedSave);
    }
    // Load's step for input k. Load stops at the leftover of a killed save
    // as at any file that it does not read, and the message says what the
    // file is besides.
    template <class Result>
    Result AsLoadReads(std::size_t input, const std::function<Result()>& step) const
    {
        if (!reading_->IsUnfinishedSave(input))
            return step();
        try {
            return step();
        } catch (const std::exception& error) {
            throw Exception(error.what() + std::string(": ") + UnfinishedSave);
        }
    }
    // Into batch when one is given: outputs into a folder are flushed together.
    void Write(const std::string& destination, std::span<const std::uint8_t> bytes, AtomicFileBatch* batch = nullptr);
    void OutputFailed(const std::exception& error);
    // Input k's table as Load would copy it; a picture that is no bitmap stops the walk.
    std::vector<RGBQUAD> TableLoadWouldCopy(std::size_t input);
    // The table that extraction writes: for a file that Load reads, as Load
    // copies it or, with --stored, as the file stores it; any other file's
    // table as its reader finds it, with the names and alpha it holds.
    PaletteInput TableToExtract(std::size_t input);
    std::vector<RGBQUAD> StoredTable(const std::string& path);
    PaletteFormat Format() const
    {
        return options_.format.value_or(DefaultPaletteFormat);
    }
    SwatchLayout Layout() const
    {
        return {options_.swatchSize};
    }
    bool OnePictureFile() const
    {
        return paths_.size() == 1 && !found_.front().isFolder;
    }
    bool OutputIsFolder() const
    {
        return outputFolder_.has_value();
    }
    // With one picture file, a palette named after it in the current folder:
    // beside the picture it would stop the viewer's walk of that folder.
    // Standard input alone goes to standard output, as gzip takes "-": a file
    // named "-.pal" would be hard to remove.
    std::string DefaultOutput() const
    {
        if (paths_.front() == "-")
            return "-";
        return ExtractFileName(inputs_->Name(0)) + PaletteFormatExtension(Format());
    }

    const Options& options_;
    ProgressLine& progress_;
    std::ostream& out_;
    std::ostream& err_;
    bool outIsTerminal_;
    std::vector<std::string> paths_;            // the PATHs, or the names that --files0-from read
    std::vector<FoundPath> found_;              // one for each PATH
    std::optional<FileIdentity> outputFolder_;  // -o when it names a folder
    std::optional<ExtractInputs> inputs_;       // the inputs, when they are walked before they are read
    // What produce reads input k from: inputs_, or the walk under way in this process.
    const ExtractInputs* reading_ = nullptr;
    bool failed_ = false;
};

std::vector<std::string> Command::Destinations() const
{
    if (OnePictureFile() && !OutputIsFolder())
        return {options_.output.value_or(DefaultOutput())};
    // A palette file among the pictures would stop the viewer's walk at it:
    // named by its PATH, or by the first folder PATH when it lies in a tree.
    if (inputs_->WalksFolder(*outputFolder_)) {
        const auto folderPath = [&](bool same) {
            for (std::size_t k = 0; k < paths_.size(); ++k)
                if (found_[k].isFolder && (!same || found_[k].identity == *outputFolder_))
                    return std::optional(paths_[k]);
            return std::optional<std::string>();
        };
        throw UsageError("-o must not be a folder that is read: " + folderPath(true).value_or(*folderPath(false)));
    }
    std::vector<std::string> destinations;
    std::map<std::string, std::string> inputOf;
    // Names are told apart as the folder's file system tells them: in a
    // folder that ignores case, X.bmp.pal and x.bmp.pal are one file.
    const bool ignoresCase = NameCaseOfFolder(*options_.output) == NameCase::Ignored;
    for (std::size_t k = 0; k < inputs_->Count(); ++k) {
        const std::string& input = inputs_->Name(k);
        // Within a tree, the palette goes where the picture lies below its PATH.
        const std::string destination =
            JoinPath(*options_.output, inputs_->RelativeName(k) + PaletteFormatExtension(Format()));
        const auto [earlier, added] = inputOf.emplace(ignoresCase ? NameWithoutCase(destination) : destination, input);
        if (!added)
            throw UsageError(earlier->second + " and " + input + " would both write " + destination);
        destinations.push_back(destination);
    }
    return destinations;
}

bool Command::OutputsAreNoInputs(const std::vector<std::string>& outputs)
{
    if (!inputs_)
        return true;  // WalksAsItReads() found no such output
    const auto same = inputs_->OutputThatIsAnInput(outputs);
    if (!same)
        return true;
    err_ << "palette-extract: the output " << ShownText(outputs[same->first]) << " is the input "
         << ShownText(inputs_->Name(same->second)) << "; nothing was written\n";
    failed_ = true;
    return false;
}

void Command::RefuseBinaryToTerminal(const std::string& destination) const
{
    if (destination == "-" && outIsTerminal_ && !IsTextFormat(Format()))
        throw UsageError(
            std::string("will not write a binary palette to a terminal; give -o FILE or send it to a pipe"));
}

ReportWriter Command::Report()
{
    return ReportWriter(options_.output.value_or("-"), out_,
                        [this](const std::exception& error) { OutputFailed(error); });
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

void Command::Write(const std::string& destination, std::span<const std::uint8_t> bytes, AtomicFileBatch* batch)
{
    try {
        if (destination == "-") {
            out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out_.flush();
        } else if (batch) {
            batch->Write(destination, bytes);
        } else {
            WriteFileAtomically(destination, bytes);
        }
    } catch (const std::bad_alloc& error) {
        ReportFailure(destination, error);
    } catch (const std::exception& error) {
        OutputFailed(error);
    }
}

void Command::OutputFailed(const std::exception& error)
{
    err_ << "palette-extract: " << ShownFailure(error) << '\n';
    failed_ = true;
}

std::vector<RGBQUAD> Command::TableLoadWouldCopy(std::size_t input)
{
    PictureColorTable picture = ReadPictureColorTable(reading_->Name(input), reading_->EntryOf(input));
    RequireBitmap(picture.kind);
    return std::move(picture.colorTable);
}

PaletteInput Command::TableToExtract(std::size_t input)
{
    const std::string& path = reading_->Name(input);
    if (reading_->IsStream(input)) {
        // The pixels that --used counts are read from a file by its name.
        if (options_.used)
            throw Exception("--used reads files, not a stream");
        return std::get<PaletteInput>(reading_->Read(input));
    }
    reading_->RequireReachable(input);
    if (options_.used)
        return UsedColours(path);
    if (!LoadReadsFile(path))
        return ReadPaletteInputFile(path);
    if (options_.stored)
        return {InputKind::Bitmap, StoredTable(path), {}};
    PictureColorTable picture = ReadPictureColorTable(path);
    RequireBitmap(picture.kind);
    // An empty palette file would pass for a table of black.
    if (picture.colorTable.empty())
        RaiseNoTable(NoTableThatLoadCopies, picture.header);
    return {InputKind::Bitmap, std::move(picture.colorTable), {}};
}

std::vector<RGBQUAD> Command::StoredTable(const std::string& path)
{
    RequireBitmap(PictureKindOfFile(path));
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
    const std::vector<std::string> destinations = Destinations();
    if (!OutputsAreNoInputs(destinations))
        return;
    if (destinations.size() == 1)
        RefuseBinaryToTerminal(destinations.front());
    AtomicFileBatch batch([this](const std::exception& error) { OutputFailed(error); });
    ForEachInput<std::vector<std::uint8_t>>(
        [&](std::size_t k) {
            RefuseUnfinishedSave(k);
            const std::string& input = inputs_->Name(k);
            return EncodePalette(Format(), PaletteOfInput(TableToExtract(k), PaletteName(input)), Layout());
        },
        [&](std::size_t k, Outcome<std::vector<std::uint8_t>>& outcome) {
            try {
                outcome.Get();
            } catch (const std::exception& error) {
                ReportFailure(inputs_->Name(k), error);
                return;
            }
            if (inputs_->RelativeName(k).find_first_of(FolderDelimiters) != std::string::npos)
                MakeFolderOf(destinations[k]);
            Write(destinations[k], *outcome.value, OutputIsFolder() ? &batch : nullptr);
        });
    batch.Commit();
}

void Command::MakeFolderOf(const std::string& destination)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(ExtractFileDir(destination)), error);
    // A folder that cannot be made fails the write, with the system's text.
}

void Command::Merge()
{
    const std::string destination = options_.output.value_or(OnePictureFile() ? DefaultOutput() : "-");
    if (!OutputsAreNoInputs({destination}))
        return;
    RefuseBinaryToTerminal(destination);
    Palette palette;
    palette.count = static_cast<unsigned>(palette.entries.size());
    palette.name = paths_.size() == 1 ? PaletteName(paths_.front()) : "merged";
    ForEachInput<std::vector<RGBQUAD>>(
        [&](std::size_t k) {
            inputs_->RequireReachable(k);
            return AsLoadReads<std::vector<RGBQUAD>>(k, [&] { return TableLoadWouldCopy(k); });
        },
        [&](std::size_t k, Outcome<std::vector<RGBQUAD>>& outcome) {
            try {
                CopyWalkTable(outcome.Get(), palette.entries);
            } catch (const std::exception& error) {
                ReportFailure(inputs_->Name(k), error);
            }
        });
    // A walk that a file would stop leaves a palette nobody asked for; an
    // existing output stays as it was instead.
    if (failed_)
        return;
    Write(destination, EncodePalette(Format(), palette, Layout()));
}

void Command::List()
{
    ReportWriter report = Report();
    if (!OutputsAreNoInputs({report.Destination()}))
        return;
    // JSON too goes out object by object, so that a listing of a million
    // files holds no more than their names.
    std::size_t objects = 0;
    if (options_.json)
        report.Line("[");
    ForEachNamedInput<std::string>(
        [&](std::size_t k) {
            RefuseUnfinishedSave(k);
            const std::string& input = reading_->Name(k);
            return std::visit(
                [&](const auto& read) { return options_.json ? ListObject(input, read) : ListLine(input, read); },
                reading_->Read(k));
        },
        [&](const std::string& input, Outcome<std::string>& outcome) {
            std::string text;
            try {
                text = std::move(outcome.Get());
            } catch (const std::exception& error) {
                ReportFailure(input, error);
                if (!options_.json)
                    return;
                text = ListFailureObject(input, FailureText(error));
            }
            if (options_.json)
                text.insert(0, objects++ == 0 ? "\n  " : ",\n  ");
            report.Line(text);
        });
    if (options_.json)
        report.Line(objects == 0 ? "]\n" : "\n]\n");
    report.Finish();
}

void Command::Compare()
{
    ReportWriter report = Report();
    if (!OutputsAreNoInputs({report.Destination()}))
        return;
    std::vector<TableGroup> groups;
    std::size_t files = 0;
    // Groups by a hash of their table, so that many different tables cost
    // no comparison of each with all the others.
    std::unordered_multimap<std::size_t, std::size_t> groupsByHash;
    ForEachNamedInput<std::vector<RGBQUAD>>(
        [&](std::size_t k) {
            RefuseUnfinishedSave(k);
            return TableOf(reading_->Read(k));
        },
        // The names move into the groups: nothing reads an input after it is
        // consumed.
        [&](std::string& name, Outcome<std::vector<RGBQUAD>>& outcome) {
            try {
                std::vector<RGBQUAD> table = std::move(outcome.Get());
                const std::size_t hash = std::hash<std::string_view>{}(
                    std::string_view(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(RGBQUAD)));
                auto [same, end] = groupsByHash.equal_range(hash);
                while (same != end && groups[same->second].table != table)
                    ++same;
                if (same != end) {
                    groups[same->second].names.push_back(std::move(name));
                } else {
                    TableGroup group{std::move(table), {}};
                    group.names.reserve(1);
                    const auto slot = groupsByHash.emplace(hash, groups.size());
                    try {
                        groups.push_back(std::move(group));
                    } catch (...) {
                        groupsByHash.erase(slot);
                        throw;
                    }
                    groups.back().names.push_back(std::move(name));
                }
                ++files;
            } catch (const std::exception& error) {
                ReportFailure(name, error);
            }
        });
    const bool html = options_.markup == ReportMarkup::Html;
    const std::size_t pairs = groups.size() < 2                              ? 0
                              : options_.comparison == Comparison::EveryPair ? groups.size() * (groups.size() - 1) / 2
                                                                             : groups.size() - 1;
    report.Line(html ? HtmlPageStart(groups.size(), files) : GroupCountLine(groups.size()));
    for (std::size_t g = 0; g < groups.size(); ++g)
        report.Line(html ? HtmlGroup(g + 1, groups[g]) : GroupLine(g + 1, groups[g].table, groups[g].names));
    const auto compare = [&](std::size_t first, std::size_t second) {
        const TableGroup& one = groups[first];
        const TableGroup& other = groups[second];
        report.Line(html ? HtmlPair(first + 1, one, second + 1, other)
                         : ShownText(one.names.front()) + " and " + ShownText(other.names.front()) + ": " +
                               Differences(one.table, other.table));
    };
    if (html)
        report.Line(HtmlPairsStart(pairs));
    // Pair by pair, so that a batch of many different tables never waits for all of them.
    if (options_.comparison == Comparison::EveryPair) {
        for (std::size_t first = 0; first < groups.size(); ++first)
            for (std::size_t second = first + 1; second < groups.size(); ++second)
                compare(first, second);
    } else if (!groups.empty()) {
        // The earliest of the largest groups, when several are as large.
        const std::size_t reference =
            options_.comparison == Comparison::AgainstFirst
                ? 0
                : static_cast<std::size_t>(std::max_element(groups.begin(), groups.end(),
                                                            [](const TableGroup& a, const TableGroup& b) {
                                                                return a.names.size() < b.names.size();
                                                            }) -
                                           groups.begin());
        for (std::size_t group = 0; group < groups.size(); ++group)
            if (group != reference)
                compare(reference, group);
    }
    if (html)
        report.Line(HtmlPageEnd());
    if (options_.failOnDifference && groups.size() > 1)
        failed_ = true;
    report.Finish();
}

void Command::Check()
{
    ReportWriter report = Report();
    if (!OutputsAreNoInputs({report.Destination()}))
        return;
    ForEachNamedInput<bool>(
        [&](std::size_t k) {
            reading_->RequireReachable(k);
            return AsLoadReads<bool>(k, [&] {
                // The walk's own step, nothing drawn.
                TPicture picture;
                TPaletteTable table{};
                LoadWalkStep(picture, reading_->Name(k), table);
                return true;
            });
        },
        [&](const std::string& input, Outcome<bool>& outcome) {
            try {
                outcome.Get();
                report.Line(ShownText(input) + ": ok\n");
            } catch (const std::exception& error) {
                ReportFailure(input, error);
            }
        });
    report.Finish();
}

bool Command::WalksAsItReads() const
{
    if (!options_.recursive ||
        (options_.mode != Mode::List && options_.mode != Mode::Compare && options_.mode != Mode::Check))
        return false;
#ifdef _WIN32
    if (Jobs() > 1)
        return false;
#endif
    // The progress line tells how many files there are.
    if (progress_.Shown())
        return false;
    // A report replaces its file whole: one that exists may be an input.
    FileStatus status;
    const std::string destination = options_.output.value_or("-");
    return destination == "-" || GetFileStatus(destination, status) != 0 || !status.isRegularFile;
}

int Command::Run()
{
    if (options_.namesFrom) {
        try {
            paths_ = ReadNameList(*options_.namesFrom, err_, failed_);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            ReportFailure(*options_.namesFrom, error);
            return ExitStatus::FileFailed;
        }
        RequireInputsFitMode(options_, paths_);
    } else {
        paths_ = options_.paths;
    }
    for (const std::string& path : paths_)
        found_.push_back(FindPath(path));
    FileStatus status;
    if (options_.output && GetFileStatus(*options_.output, status) == 0 && status.isFolder)
        outputFolder_ = status.identity;
    if (options_.mode == Mode::Extract && !OnePictureFile() && !OutputIsFolder())
        throw UsageError("with several inputs or a folder, -o must name an existing folder "
                         "(or give --merge, --list, --compare or --check)");
    // A pipe for each worker and the file that it reads stay outside what
    // the walk's folders and the batch's files may keep open.
    const DescriptorBudget::Reservation workers(2 * std::size_t{Jobs()});
    if (!WalksAsItReads()) {
        inputs_.emplace(paths_, found_, Rules(), err_, [this](std::size_t found) { progress_.FilesFound(found); });
        reading_ = &*inputs_;
        failed_ = failed_ || inputs_->Failed();
        progress_.SetTotal(inputs_->Count());
    }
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

int RunPaletteExtract(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      bool outIsTerminal, bool errIsTerminal)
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
        const bool progressShown = options.progress == ProgressDisplay::Always ||
                                   (options.progress == ProgressDisplay::OnTerminal && errIsTerminal);
        // Within the try: a usage error found while running clears the line
        // before its message.
        ProgressLine progress(out, err, progressShown, outIsTerminal,
                              progressShown && errIsTerminal ? StandardErrorColumns() : 0);
        return Command(options, progress, outIsTerminal).Run();
    } catch (const UsageError& error) {
        err << "palette-extract: " << ShownText(error.what()) << '\n' << ShortUsage;
        return ExitStatus::UsageError;
    } catch (const std::bad_alloc& error) {
        // Outside any one file's read: the program names itself.
        try {
            err << "palette-extract: " << FailureText(error) << '\n';
        } catch (...) {
        }
        return ExitStatus::FileFailed;
    }
}
