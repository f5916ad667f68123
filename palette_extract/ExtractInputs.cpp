#include "ExtractInputs.h"

#include "Exceptions.h"
#include "ExtractReport.h"
#include "LoadWalk.h"

#include <algorithm>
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
    FileStatus status;
    found.error = GetFileStatus(path, status);
    found.isFolder = found.error == 0 && status.isFolder;
    found.identity = status.identity;
    return found;
}

ExtractInputs::ExtractInputs(const std::vector<std::string>& paths, const std::vector<FoundPath>& found,
                             std::ostream& err)
{
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        if (found[k].error != 0)
            unreachable_.emplace(names_.size(), found[k].error);
        if (!found[k].isFolder) {
            names_.push_back(path);
            places_.emplace_back();
            continue;
        }
        const int result = WalkFolder(path, [&](const TSearchRec& searchRec, const std::string& entryPath) {
            names_.push_back(entryPath);
            // Each entry is opened from the folder kept open here: no walk
            // of the folder's path for each, however deep it lies.
            FolderEntry entry = CurrentEntry(searchRec);
            places_.push_back({std::move(entry.folder), names_.back().size() - searchRec.Name.size(), entry.kind});
        });
        if (result != 0) {
            // The window says nothing here; a batch must not take an unreadable folder for an empty one.
            err << ShownText(path) << ": " << ShownText(FailureDisplayText(SysErrorMessage(result))) << '\n';
            failed_ = true;
        }
    }
}

FolderEntry ExtractInputs::EntryOf(std::size_t input) const
{
    const InputPlace& place = places_[input];
    if (!place.folder)
        return {};
    return {place.folder, names_[input].substr(place.nameStart), place.kind};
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
