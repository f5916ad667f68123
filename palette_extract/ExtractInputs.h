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
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
    // Standard input ("-"), or a pipe, device or socket named directly: read
    // as a stream of what comes, its kind told by its content.
    bool isStream = false;
    FileIdentity identity;
};

FoundPath FindPath(const std::string& path);

// The PATHs that --files0-from names: the names in list (standard input
// for "-"), each ended by a NUL byte, the last one perhaps not, at most
// Limits::MaxNameListBytes of them. An empty name, and "-" in a list read
// from standard input, is reported on err as "LIST:N: why" (a run of empty
// ones on one line) and skipped, and failed is set. Raises what opening or
// reading list raises, and EReadError for a longer list.
std::vector<std::string> ReadNameList(const std::string& list, std::ostream& err, bool& failed);

// How folders are expanded.
struct ExpandRules {
    // Subfolders walked too, depth first, where they come in their folder.
    bool recursive = false;
    // With recursive: links to folders followed, as find -L follows them.
    bool follow = false;
    // Without recursive: a subfolder is skipped with a notice, rather than
    // taken as an entry that Load's walk would stop at.
    bool skipSubfolders = false;
};

// The files that a run takes, in order: each PATH that is no folder, and the
// entries of each folder PATH as Load's walk gives them.
class ExtractInputs {
public:
    // A folder that cannot be read, a subfolder skipped and a loop are shown
    // on err; Failed() tells so afterwards. A link to a folder that is not
    // followed is shown without failing. A PATH that names nothing stays an
    // input, which fails when it is read. walking, when given, is told how
    // many inputs there are so far after each folder read, for a long walk's
    // progress.
    ExtractInputs(const std::vector<std::string>& paths, const std::vector<FoundPath>& found, const ExpandRules& rules,
                  std::ostream& err, std::function<void(std::size_t)> walking = {});

    // A message of the walk, in its place among the inputs; fails: it fails the run.
    using Notice = std::function<void(const std::string& text, bool fails)>;
    // The inputs as the walk finds them, for a run that takes each once and
    // keeps no list: visit(k) for each input k in order, which only then
    // answers for it (Name(k) and the rest), and notice for each message.
    // Every process that makes the same walk finds the same inputs.
    static void Walk(const std::vector<std::string>& paths, const std::vector<FoundPath>& found,
                     const ExpandRules& rules, const std::function<void(const ExtractInputs&, std::size_t)>& visit,
                     const Notice& notice);

    // The inputs found; in a walk, those found so far.
    std::size_t Count() const { return first_ + names_.size(); }
    const std::string& Name(std::size_t input) const { return names_[input - first_]; }
    // The name taken out, for a mode that reads each input only once.
    std::string TakeName(std::size_t input) { return std::move(names_[input - first_]); }
    // The part of the name below the PATH it was found in: the file name of
    // a file PATH or of a folder's entry, "sub/a.bmp" within a tree.
    std::string RelativeName(std::size_t input) const { return Name(input).substr(Place(input).relativeStart); }
    bool Failed() const { return failed_; }
    // Whether a folder with this identity is one of those walked.
    bool WalksFolder(const FileIdentity& identity) const;

    // Where input k lies: its entry of an open folder, which it is opened
    // from, or for a picture file PATH nothing beyond the path.
    FolderEntry EntryOf(std::size_t input) const;
    bool IsStream(std::size_t input) const { return Place(input).stream; }
    // Whether input k is a folder's entry left by a save that was killed
    // (UnfinishedSaveName), which the next save into that folder removes.
    bool IsUnfinishedSave(std::size_t input) const;
    // A PATH that names nothing fails with the system's text, before Load
    // would look at its extension.
    void RequireReachable(std::size_t input) const;
    // Input k's table: a stream's by its content, a file's by ReadInputTable.
    // Safe to call from several threads at once for different inputs.
    InputTable Read(std::size_t input) const;

    // The first of outputs that exists and is one of the inputs under any
    // name, with that input: (output, input).
    std::optional<std::pair<std::size_t, std::size_t>>
    OutputThatIsAnInput(const std::vector<std::string>& outputs) const;

private:
    // Beside each input: the folder that lists it, where its name starts in
    // the input, what the folder read says it is, and where the part below
    // its PATH starts.
    struct InputPlace {
        std::shared_ptr<const OpenFolder> folder;
        std::size_t nameStart = 0;
        EntryKind kind = EntryKind::Unknown;
        std::size_t relativeStart = 0;
        bool stream = false;
        // Standard input named again: read once already, so it holds nothing
        // more, whichever worker would read it.
        bool streamTaken = false;
    };

    ExtractInputs() = default;
    const InputPlace& Place(std::size_t input) const { return places_[input - first_]; }
    void AddPaths(const std::vector<std::string>& paths, const std::vector<FoundPath>& found, const ExpandRules& rules);
    // ancestors: the folders above this one on its path, itself last.
    void AddFolder(const std::string& folder, std::size_t relativeStart, const ExpandRules& rules,
                   std::vector<FileIdentity>& ancestors);
    // One more input; in a walk, visited and forgotten.
    void Add(std::string name, InputPlace place);
    // A folder read, for WalksFolder.
    void NoteWalked(const FileIdentity& identity);

    std::vector<std::string> names_;
    std::vector<InputPlace> places_;
    std::size_t first_ = 0;  // the number of the first input held: the ones before it are forgotten
    std::function<void(std::size_t)> visit_;
    Notice notice_;
    std::map<std::size_t, int> unreachable_;                    // inputs that name nothing, with the system's code
    std::set<std::pair<std::uint64_t, std::uint64_t>> walked_;  // the folders walked, for -o
    bool failed_ = false;
    std::function<void(std::size_t)> walking_;
};
