#include "ExtractInputs.h"

#include "AtomicFile.h"
#include "Exceptions.h"
#include "ExtractReport.h"
#include "LoadWalk.h"
#include "StreamSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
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
                             const ExpandRules& rules, std::ostream& err)
{
    bool stdinNamed = false;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        if (found[k].error != 0)
            unreachable_.emplace(names_.size(), found[k].error);
        if (!found[k].isFolder) {
            names_.push_back(path);
            const bool again = path == "-" && stdinNamed;
            stdinNamed = stdinNamed || path == "-";
            places_.push_back({.relativeStart = path.size() - ExtractFileName(path).size(),
                               .stream = found[k].isStream,
                               .streamTaken = again});
            continue;
        }
        walked_.emplace(found[k].identity.device, found[k].identity.file);
        AddFolder(path, JoinPath(path, "x").size() - 1, rules, err);
    }
}

void ExtractInputs::AddFolder(const std::string& folder, std::size_t relativeStart, const ExpandRules& rules,
                              std::ostream& err)
{
    const auto notice = [&](const std::string& path, const std::string& what) {
        err << ShownText(path) << ": " << what << '\n';
    };
    const int result = WalkFolder(folder, [&](const TSearchRec& searchRec, const std::string& entryPath) {
        // A real subfolder is told by the folder read; a link, or an entry of
        // a file system that tells nothing, by the file it leads to.
        bool isFolder = false;
        bool isLink = false;
        FileStatus status;
        int statusError = 0;
#ifdef _WIN32
        // The search tells every folder by its attribute, links to folders too.
        const bool mayBeFolder = searchRec.Kind == EntryKind::Folder;
#else
        const bool mayBeFolder = searchRec.Kind == EntryKind::Folder || searchRec.Kind == EntryKind::Unknown;
#endif
        if ((rules.recursive || rules.skipSubfolders) && mayBeFolder) {
            statusError = GetFileStatus(entryPath, status);
            isFolder = searchRec.Kind == EntryKind::Folder || (statusError == 0 && status.isFolder);
            isLink = isFolder && searchRec.Kind != EntryKind::Folder;
        }
        if (isFolder && rules.recursive) {
            if (isLink && !rules.follow) {
                notice(entryPath, "a link to a folder, not followed (-L follows it)");
                return;
            }
            if (statusError != 0) {
                notice(entryPath, ShownText(FailureDisplayText(SysErrorMessage(statusError))));
                failed_ = true;
                return;
            }
            if (WalksFolder(status.identity)) {
                notice(entryPath, "a folder read before, skipped (a loop of links)");
                failed_ = true;
                return;
            }
            walked_.emplace(status.identity.device, status.identity.file);
            AddFolder(entryPath, relativeStart, rules, err);
            return;
        }
        if (isFolder && rules.skipSubfolders) {
            notice(entryPath, "a folder, skipped (-r reads it)");
            failed_ = true;
            return;
        }
        names_.push_back(entryPath);
        // Each entry is opened from the folder kept open here: no walk
        // of the folder's path for each, however deep it lies.
        FolderEntry entry = CurrentEntry(searchRec);
        places_.push_back(
            {std::move(entry.folder), names_.back().size() - searchRec.Name.size(), entry.kind, relativeStart});
    });
    if (result != 0) {
        // The window says nothing here; a batch must not take an unreadable folder for an empty one.
        err << ShownText(folder) << ": " << ShownText(FailureDisplayText(SysErrorMessage(result))) << '\n';
        failed_ = true;
    }
}

bool ExtractInputs::WalksFolder(const FileIdentity& identity) const
{
    return walked_.count({identity.device, identity.file}) != 0;
}

InputTable ExtractInputs::Read(std::size_t input) const
{
    RequireReachable(input);
    if (!places_[input].stream)
        return ReadInputTable(names_[input], EntryOf(input));
    // Standard input named again holds nothing more.
    if (places_[input].streamTaken)
        throw EInvalidGraphic("an empty stream");
    const std::string& name = names_[input];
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
    const InputPlace& place = places_[input];
    if (!place.folder)
        return {};
    return {place.folder, names_[input].substr(place.nameStart), place.kind};
}

bool ExtractInputs::IsUnfinishedSave(std::size_t input) const
{
    const InputPlace& place = places_[input];
    return place.folder && IsUnfinishedSaveName(names_[input].substr(place.nameStart));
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
