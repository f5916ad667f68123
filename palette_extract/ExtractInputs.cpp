#include "ExtractInputs.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "ExtractReport.h"
#include "Limits.h"
#include "LoadWalk.h"
#include "StreamSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <tuple>

bool LoadReadsFile(const std::string& path)
{
    return PictureKindRegisteredFor(path).has_value();
}

const std::vector<RGBQUAD>& TableOf(const InputTable& input)
{
    if (const auto* picture = std::get_if<PictureColorTable>(&input))
        return picture->colorTable;
    return std::get<PaletteInput>(input).table;
}

InputTable ReadInputTable(const std::string& path, const FolderEntry& entry)
{
    if (LoadReadsFile(path))
        return ReadPictureColorTable(path, entry);
    return ReadPaletteInputFile(path, entry);
}

std::vector<std::string> ReadNameList(const std::string& list, std::ostream& err, bool& failed)
{
    std::FILE* stream = list == "-" ? stdin : OpenFileStream(list, "rb");
    if (stream == nullptr)
        RaiseFileOpenError(list, errno);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(stream == stdin ? nullptr : stream, std::fclose);
    std::vector<std::string> names;
    std::string name;
    std::size_t number = 0;                     // of the name that ends next, from 1
    std::size_t firstEmpty = 0, lastEmpty = 0;  // a run of empty names not yet reported
    const auto reportEmpty = [&] {
        if (firstEmpty == 0)
            return;
        err << ShownText(list) << ":" << firstEmpty;
        if (lastEmpty != firstEmpty)
            err << " to " << lastEmpty << ": invalid zero-length file names\n";
        else
            err << ": invalid zero-length file name\n";
        firstEmpty = lastEmpty = 0;
        failed = true;
    };
    const auto endName = [&] {
        ++number;
        if (name.empty()) {
            firstEmpty = firstEmpty == 0 ? number : firstEmpty;
            lastEmpty = number;
            return;
        }
        reportEmpty();
        if (name == "-" && list == "-") {
            err << "-:" << number << ": when reading file names from standard input, no file name of '-' allowed\n";
            failed = true;
        } else {
            names.push_back(std::move(name));
        }
        name.clear();
    };
    std::vector<char> piece(64 << 10);
    std::uint64_t read = 0;
    for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), stream)) > 0;) {
        read += got;
        if (read > Limits::MaxNameListBytes)
            throw EReadError("more than " + std::to_string(Limits::MaxNameListBytes >> 20) + " MiB of names");
        for (const char* at = piece.data(); at != piece.data() + got;) {
            const char* end = static_cast<const char*>(std::memchr(at, '\0', std::size_t(piece.data() + got - at)));
            name.append(at, end ? end : piece.data() + got);
            if (!end)
                break;
            endName();
            at = end + 1;
        }
    }
    if (std::ferror(stream) != 0)
        throw EReadError(Messages::StreamReadError);
    if (!name.empty())
        endName();
    reportEmpty();
    return names;
}

FoundPath FindPath(const std::string& path)
{
    FoundPath found;
    if (path == "-") {
        found.isStream = true;
        return found;
    }
    FileStatus status;
    found.error = GetFileStatus(path, status);
    found.isFolder = found.error == 0 && status.isFolder;
    found.isStream = found.error == 0 && !status.isFolder && !status.isRegularFile;
    found.identity = status.identity;
    return found;
}

ExtractInputs::ExtractInputs(const std::vector<std::string>& paths, const std::vector<FoundPath>& found,
                             const ExpandRules& rules, std::ostream& err, std::function<void(std::size_t)> walking)
    : walking_(std::move(walking))
{
    notice_ = [&](const std::string& text, bool fails) {
        err << text;
        failed_ = failed_ || fails;
    };
    AddPaths(paths, found, rules);
    notice_ = nullptr;
}

void ExtractInputs::Walk(const std::vector<std::string>& paths, const std::vector<FoundPath>& found,
                         const ExpandRules& rules, const std::function<void(const ExtractInputs&, std::size_t)>& visit,
                         const Notice& notice)
{
    ExtractInputs inputs;
    inputs.visit_ = [&](std::size_t input) { visit(inputs, input); };
    inputs.notice_ = notice;
    inputs.AddPaths(paths, found, rules);
}

void ExtractInputs::Add(std::string name, InputPlace place)
{
    // The place first: memory that runs out between the two leaves a place
    // too many, which the inputs' count never reaches.
    places_.push_back(std::move(place));
    names_.push_back(std::move(name));
    if (!visit_)
        return;
    visit_(first_);
    names_.clear();
    places_.clear();
    ++first_;
}

void ExtractInputs::AddPaths(const std::vector<std::string>& paths, const std::vector<FoundPath>& found,
                             const ExpandRules& rules)
{
    bool stdinNamed = false;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        if (found[k].error != 0)
            unreachable_.emplace(Count(), found[k].error);
        if (!found[k].isFolder) {
            const bool again = path == "-" && stdinNamed;
            stdinNamed = stdinNamed || path == "-";
            Add(path, {.relativeStart = path.size() - ExtractFileName(path).size(),
                       .stream = found[k].isStream,
                       .streamTaken = again});
            continue;
        }
        NoteWalked(found[k].identity);
        std::vector<FileIdentity> ancestors = {found[k].identity};
        AddFolder(path, JoinPath(path, "x").size() - 1, rules, ancestors);
    }
}

void ExtractInputs::AddFolder(const std::string& folder, std::size_t relativeStart, const ExpandRules& rules,
                              std::vector<FileIdentity>& ancestors)
{
    const auto notice = [&](const std::string& path, const std::string& what, bool fails) {
        notice_(ShownText(path) + ": " + what + '\n', fails);
    };
    // What the folder read tells of one entry, and for a subfolder what it
    // leads to. Its path moves into the inputs: nothing is held twice.
    struct Entry {
        std::string path;
        EntryKind kind = EntryKind::Unknown;
        bool isFolder = false;
        bool isLink = false;
        int statusError = 0;
        FileIdentity identity;
    };
    std::vector<Entry> entries;
    // The folder that every file entry is opened from, kept open within the
    // descriptor budget: no walk of the folder's path for each, however deep
    // it lies.
    std::shared_ptr<const OpenFolder> opened;
    const std::size_t nameStart = JoinPath(folder, "x").size() - 1;
    int result = 0;
    try {
        // The folder is read whole and closed before any subfolder is
        // opened: a walk of any depth holds one folder search open at a time.
        result = WalkFolder(folder, [&](const TSearchRec& searchRec, const std::string& entryPath) {
            // A real subfolder is told by the folder read; a link, or an entry of
            // a file system that tells nothing, by the file it leads to.
            Entry entry{entryPath, searchRec.Kind};
            FileStatus status;
#ifdef _WIN32
            // The search tells every folder by its attribute, links to folders too.
            const bool mayBeFolder = searchRec.Kind == EntryKind::Folder;
#else
            const bool mayBeFolder = searchRec.Kind == EntryKind::Folder || searchRec.Kind == EntryKind::Unknown;
#endif
            if ((rules.recursive || rules.skipSubfolders) && mayBeFolder) {
                entry.statusError = GetFileStatus(entryPath, status);
                entry.isFolder = searchRec.Kind == EntryKind::Folder || (entry.statusError == 0 && status.isFolder);
                entry.isLink = entry.isFolder && searchRec.Kind != EntryKind::Folder;
                entry.identity = status.identity;
            }
            if (!entry.isFolder && !opened)
                opened = CurrentEntry(searchRec).folder;
            entries.push_back(std::move(entry));
        });
        for (Entry& entry : entries) {
            if (entry.isFolder && rules.recursive) {
                if (entry.isLink && !rules.follow) {
                    notice(entry.path, "a link to a folder, not followed (-L follows it)", false);
                    continue;
                }
                if (entry.statusError != 0) {
                    notice(entry.path, ShownText(FailureDisplayText(SysErrorMessage(entry.statusError))), true);
                    continue;
                }
                // As find -L: a folder reached by two links is read under
                // each name; only one that holds itself is a loop.
                if (std::find(ancestors.begin(), ancestors.end(), entry.identity) != ancestors.end()) {
                    notice(entry.path, "a loop: it leads to a folder above it, skipped", true);
                    continue;
                }
                NoteWalked(entry.identity);
                ancestors.push_back(entry.identity);
                AddFolder(entry.path, relativeStart, rules, ancestors);
                ancestors.pop_back();
                continue;
            }
            if (entry.isFolder && rules.skipSubfolders) {
                notice(entry.path, "a folder, skipped (-r reads it)", true);
                continue;
            }
            Add(std::move(entry.path), {opened, nameStart, entry.kind, relativeStart});
        }
    } catch (const std::bad_alloc&) {
        // The inputs found so far stay, each with its place.
        places_.resize(names_.size());
        notice(folder, ShownFailure(std::bad_alloc()), true);
        return;
    }
    // The window says nothing here; a batch must not take an unreadable folder for an empty one.
    if (result != 0)
        notice(folder, ShownText(FailureDisplayText(SysErrorMessage(result))), true);
    if (walking_)
        walking_(Count());
}

void ExtractInputs::NoteWalked(const FileIdentity& identity)
{
    // A walk that visits and forgets its inputs is never asked, and holds no list.
    if (!visit_)
        walked_.emplace(identity.device, identity.file);
}

bool ExtractInputs::WalksFolder(const FileIdentity& identity) const
{
    return walked_.count({identity.device, identity.file}) != 0;
}

InputTable ExtractInputs::Read(std::size_t input) const
{
    RequireReachable(input);
    if (!Place(input).stream)
        return ReadInputTable(Name(input), EntryOf(input));
    // Standard input named again holds nothing more.
    if (Place(input).streamTaken)
        throw EInvalidGraphic("an empty stream");
    const std::string& name = Name(input);
    std::FILE* stream = name == "-" ? stdin : OpenFileStream(name, "rb");
    if (stream == nullptr)
        RaiseFileOpenError(name, errno);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(stream == stdin ? nullptr : stream, std::fclose);
    const StreamSource source(stream);
    // A stream has no name to go by: its content alone tells its kind.
    const std::optional<InputKind> kind = DetectInputKind(source, "");
    if (!kind)
        throw EInvalidGraphic(source.Reaches(1) ? "Unknown palette or picture file" : "an empty stream");
    return ReadPaletteInput(*kind, source);
}

FolderEntry ExtractInputs::EntryOf(std::size_t input) const
{
    const InputPlace& place = Place(input);
    if (!place.folder)
        return {};
    return {place.folder, Name(input).substr(place.nameStart), place.kind};
}

bool ExtractInputs::IsUnfinishedSave(std::size_t input) const
{
    const InputPlace& place = Place(input);
    return place.folder && IsUnfinishedSaveName(Name(input).substr(place.nameStart));
}

void ExtractInputs::RequireReachable(std::size_t input) const
{
    if (unreachable_.empty())
        return;
    if (const auto found = unreachable_.find(input); found != unreachable_.end())
        throw EFOpenError(SysErrorMessage(found->second));
}

std::optional<std::pair<std::size_t, std::size_t>>
ExtractInputs::OutputThatIsAnInput(const std::vector<std::string>& outputs) const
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
        return std::nullopt;
    const auto order = [](const FileIdentity& a, const FileIdentity& b) {
        return std::tie(a.device, a.file) < std::tie(b.device, b.file);
    };
    std::sort(existing.begin(), existing.end(), [&](const auto& a, const auto& b) { return order(a.first, b.first); });
    for (std::size_t k = 0; k < names_.size(); ++k) {
        FileStatus status;
        if (unreachable_.count(k) != 0 || GetFileStatus(names_[k], status) != 0)
            continue;
        const auto same = std::lower_bound(
            existing.begin(), existing.end(), status.identity,
            [&](const auto& entry, const FileIdentity& identity) { return order(entry.first, identity); });
        if (same != existing.end() && same->first == status.identity)
            return std::pair(same->second, k);
    }
    return std::nullopt;
}
