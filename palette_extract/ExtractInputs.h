// Where the command's modes take a table from. A file that Load reads (by
// its extension: bmp, ico, wmf, emf) is read exactly as Load reads it, so
// that what palette-extract writes from a bitmap is what Load copies. Any
// other file goes to the palette input readers, which tell its kind by its
// content first and its extension second. --merge and --check take Load's
// files only, as the walk does.
#pragma once

#include "PaletteInput.h"
#include "PictureColorTable.h"
#include "SysUtils.h"

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

bool LoadReadsFile(const std::string& path);

// What one input holds: a picture as Load reads it, or another file's table.
using InputTable = std::variant<PictureColorTable, PaletteInput>;

const std::vector<RGBQUAD>& TableOf(const InputTable& input);

// Raises what Load raises for a file that Load reads, and what the palette
// input readers raise for any other. A file of an open folder is opened from
// there; path names it in messages.
InputTable ReadInputTable(const std::string& path, const FolderEntry& entry = {});

// One PATH as the system finds it: what it is, or why it is not there.
struct FoundPath {
    int error = 0;  // the system's code when the path names nothing
    bool isFolder = false;
    FileIdentity identity;
};

FoundPath FindPath(const std::string& path);

// The files that a run takes, in order: each PATH that is no folder, and the
// entries of each folder PATH as Load's walk gives them.
class ExtractInputs {
public:
    // A folder that cannot be read is shown on err and taken for none;
    // Failed() tells so afterwards. A PATH that names nothing stays an input,
    // which fails when it is read.
    ExtractInputs(const std::vector<std::string>& paths, const std::vector<FoundPath>& found, std::ostream& err);

    std::size_t Count() const { return names_.size(); }
    const std::string& Name(std::size_t input) const { return names_[input]; }
    // The name taken out, for a mode that reads each input only once.
    std::string TakeName(std::size_t input) { return std::move(names_[input]); }
    bool Failed() const { return failed_; }

    // Where input k lies: its entry of an open folder, which it is opened
    // from, or for a picture file PATH nothing beyond the path.
    FolderEntry EntryOf(std::size_t input) const;
    // A PATH that names nothing fails with the system's text, before Load
    // would look at its extension.
    void RequireReachable(std::size_t input) const;

    // The first of outputs that exists and is one of the inputs under any
    // name, with that input: (output, input).
    std::optional<std::pair<std::size_t, std::size_t>>
    OutputThatIsAnInput(const std::vector<std::string>& outputs) const;

private:
    // Beside each input: the folder that lists it, where its name starts in
    // the input, and what the folder read says it is.
    struct InputPlace {
        std::shared_ptr<const OpenFolder> folder;
        std::size_t nameStart = 0;
        EntryKind kind = EntryKind::Unknown;
    };

    std::vector<std::string> names_;
    std::vector<InputPlace> places_;
    std::map<std::size_t, int> unreachable_;  // inputs that name nothing, with the system's code
    bool failed_ = false;
};
