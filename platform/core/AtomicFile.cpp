// The save policy, for every system: which of the three ways a target is
// written, decided once before the first byte, and the steps of each way.
// The system's primitives are in AtomicFilePosix.cpp and AtomicFileWin32.cpp.
#include "AtomicFile.h"

#include "AtomicFileSystem.h"
#include "DescriptorBudget.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view UnfinishedPrefix = ".palette-viewer-unfinished-save-";
constexpr std::string_view TemporarySuffix = ".tmp";

}  // namespace

std::string UnfinishedSaveName(std::uint64_t token)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(token));
    return std::string(UnfinishedPrefix) + digits + std::string(TemporarySuffix);
}

bool IsUnfinishedSaveName(const std::string& name)
{
    const std::string_view view = name;
    if (view.size() <= UnfinishedPrefix.size() + TemporarySuffix.size() || !view.starts_with(UnfinishedPrefix) ||
        !view.ends_with(TemporarySuffix))
        return false;
    const std::string_view token =
        view.substr(UnfinishedPrefix.size(), view.size() - UnfinishedPrefix.size() - TemporarySuffix.size());
    return std::all_of(token.begin(), token.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::uint64_t RandomSaveToken()
{
    std::random_device entropy;
    return (std::uint64_t{entropy()} << 32) ^ entropy();
}

bool FirstSaveInto(const std::string& folder)
{
    static std::mutex guard;
    static std::set<std::string> seen;
    const std::lock_guard<std::mutex> lock(guard);
    return seen.insert(folder).second;
}

namespace AtomicFileSystem {

void WriteAll(const Handle& file, std::span<const std::uint8_t> bytes, bool through)
{
    while (!bytes.empty()) {
        const std::size_t written = WriteSome(file, bytes, through);
        if (written == 0)
            throw CreateFailure(Errors.diskFull);
        bytes = bytes.subspan(written);
    }
}

namespace {

// Tries attempt with fresh names until it gives something: a name can be
// taken by a file of the same name, or by a cleaner in between.
template <typename Attempt>
auto UnderAFreshName(Attempt attempt)
{
    for (int tries = 0; tries < 16; ++tries) {
        std::string name = UnfinishedSaveName(RandomSaveToken());
        if (auto done = attempt(name))
            return std::pair(std::move(*done), std::move(name));
    }
    throw CreateFailure(Errors.nameTaken);
}

// A save holds its temporary file, locked or unshared, from the moment the
// file exists until it has taken the target's name, so a leftover that can
// be had belongs to a save that died. The folder is read at the process's
// first save into it alone.
void DeleteStaleLeftovers(const Target& target)
{
    if (!FirstSaveInto(target.folder))
        return;
    ForEachName(target, [&](const std::string& name) {
        if (IsUnfinishedSaveName(name))
            DeleteIfStale(target, name);
    });
}

// The new content's file: unnamed, or of UnfinishedSaveName. A file that did
// not take the target's name goes away again.
struct Temporary {
    Temporary() = default;
    Temporary(Handle file, const Target& target, std::string name)
        : file(std::move(file)), target(&target), name(std::move(name))
    {
    }
    // The moved-from one keeps no name, which it would otherwise delete.
    Temporary(Temporary&& other) noexcept { *this = std::move(other); }
    Temporary& operator=(Temporary&& other) noexcept
    {
        std::swap(file, other.file);
        std::swap(target, other.target);
        std::swap(name, other.name);
        return *this;
    }
    ~Temporary()
    {
        if (name.empty())
            return;
        file.Close();
        RemoveName(*target, name);
    }

    Handle file;
    const Target* target = nullptr;  // which outlives it
    std::string name;                // empty while it has none
};

// Unnamed where the system can, of a fresh name elsewhere.
Temporary CreateTemporary(const Target& target, std::uint32_t mode)
{
    if (std::optional<Handle> unnamed = CreateUnnamed(target, mode))
        return Temporary(std::move(*unnamed), target, {});
    auto [file, name] = UnderAFreshName([&](const std::string& name) { return CreateNamed(target, name, mode); });
    return Temporary(std::move(file), target, std::move(name));
}

// A folder that could not be flushed once the new file had its name: the
// save is a failure, yet unlike any other the target already holds the new
// bytes and the old ones are gone, and the message must say so.
class NameNotFlushed : public CreateFailure {
    using CreateFailure::CreateFailure;
};

// Makes the target's new name last through a power cut.
void FlushNewName(const Target& target)
{
    try {
        SyncFolder(target);
    } catch (const CreateFailure& failure) {
        throw NameNotFlushed(failure.errorCode);
    }
}

// What the message says was being done: a new file created, an old one
// replaced, a device or a pipe written into.
[[noreturn]] void RaiseSaveError(const std::string& path, Target::Kind kind, int errorCode)
{
    const char* doing = kind == Target::Kind::Regular  ? "Cannot replace file \""
                        : kind == Target::Kind::Device ? "Cannot write file \""
                                                       : "Cannot create file \"";
    throw EFCreateError(doing + path + "\". " + SysErrorMessage(errorCode));
}

// Runs step with its failure raised as the caller's EFCreateError, for the
// kind of target as it is known when the failure comes.
template <typename Step>
void Raising(const std::string& path, const Target::Kind& kind, Step step)
{
    try {
        step();
    } catch (const NameNotFlushed& failure) {
        throw EFCreateError("The new file is in place as \"" + path +
                            "\", but its folder could not be flushed to the disk, so it may not survive a power cut. " +
                            SysErrorMessage(failure.errorCode));
    } catch (const CreateFailure& failure) {
        RaiseSaveError(path, kind, failure.errorCode);
    }
}

}  // namespace
}  // namespace AtomicFileSystem

using namespace AtomicFileSystem;

// Which target takes which way, and why, decided before the first byte:
// - A folder, or a file without write permission, is refused.
// - A device or a pipe is written through, never replaced: it holds no old
//   content to lose, and a regular file put in its place would take it from
//   everyone else who uses it. On POSIX it is opened without waiting, so
//   that a pipe that nobody reads fails with "No such device or address"
//   instead of freezing the caller. Each piece goes to it as it comes.
// - A symbolic link (on POSIX), dangling or not, is followed to the file it
//   names, which is then created or replaced; the link stays a link.
// - Any other file is replaced by a new file renamed over it, so that a
//   crash leaves either the old bytes or the new ones. The new file starts
//   unnamed in the target's folder where the system can (O_TMPFILE): a new
//   target's name is then given to it at once, by a link that fails should
//   the name have appeared meanwhile, and an existing target's file is named
//   only for the instant before the rename, so that a save killed while it
//   writes leaves nothing behind. Elsewhere it is named at once with
//   UnfinishedSaveName, and such a leftover of a killed save is deleted by
//   the next save into its folder. The new file takes the old one's
//   identity: on POSIX its owner, group, mode, access list and the extended
//   attributes that the writer may set, given before the first byte; on
//   Windows its attributes and security, which the replacement carries.
//   Each piece goes to the new file as it comes. The file, then the folder
//   is flushed, and a failed flush of either fails the save: a power cut
//   could otherwise undo a save that said it succeeded. The folder's flush
//   comes after the rename, so its failure says that the new bytes are in
//   place all the same.
// - On POSIX every step is taken in the folder opened at the start, so that
//   whoever may rename a folder on the path cannot send a later step
//   elsewhere, and no path longer than the caller's is ever built.
// - The direct-write fallback, as QSaveFile has one: a file with other hard
//   links, a file whose owner or group the writer cannot give to a new file,
//   and a writable file in a folder where no new file can be created keep
//   their identity by being written in place, after the space is reserved.
//   There the old bytes are at risk from a crash in the middle of the write,
//   but never from a full disk. The reservation needs the final size, so
//   there the pieces are held in memory until Commit and written together:
//   these are rare targets, and a full disk must still fail before any old
//   byte changes. The file is locked for the whole write, and a writer waits
//   for the lock, so that of writers at once the last wins whole.
// - In an append-only folder (chattr +a), where names can be added but not
//   removed or replaced, a rename fails and a temporary file could never be
//   deleted: there an existing file takes the direct-write fallback, and a
//   new one is created directly and written the same way.
class AtomicFileSystem::Save {
public:
    // Tells kind as soon as the target has been looked at; a neighbour in
    // the same batch lends its folder.
    Save(const std::string& path, Target::Kind& kind, const Save* neighbour = nullptr);
    Target::Kind Kind() const { return target_.kind; }
    const Target& Where() const { return target_; }
    void Append(std::span<const std::uint8_t> bytes);
    void Commit();

    // Commit in its steps, for a batch that flushes many new files at once.
    bool WaitsForAFlush() const { return way_ == Way::NewFile; }
    void FlushContent() const { Flush(temporary_.file); }
    void TakeTargetsPlace();

private:
    enum class Way { NewFile, Through, DirectWriteFallback };

    void WriteInPlace() const;

    Target target_;
    Way way_ = Way::NewFile;
    Handle device_;
    Temporary temporary_;
    std::vector<std::uint8_t> pending_;
};

Save::Save(const std::string& path, Target::Kind& kind, const Save* neighbour)
{
    target_ = LookAt(path, neighbour ? &neighbour->target_ : nullptr);
    kind = target_.kind;
    const bool replacing = target_.kind != Target::Kind::Missing;
    if (target_.kind == Target::Kind::Folder)
        throw CreateFailure(Errors.folder);
    if (target_.kind == Target::Kind::Device) {
        way_ = Way::Through;
        device_ = OpenThrough(target_);
        return;
    }
    // A file without write permission is read-only, for its owner and for root alike.
    if (replacing && target_.refusal != 0)
        throw CreateFailure(target_.refusal);
    // A rename there fails, and its temporary file could never be deleted.
    if (target_.appendOnlyFolder) {
        way_ = Way::DirectWriteFallback;
        return;
    }
    DeleteStaleLeftovers(target_);
    // A second name would keep the old bytes after a rename.
    if (replacing && target_.links > 1) {
        way_ = Way::DirectWriteFallback;
        return;
    }
    if (replacing)
        CheckReplaceable(target_);
    try {
        temporary_ = CreateTemporary(target_, replacing ? target_.attributes & 0777 : 0666);
    } catch (const CreateFailure& failure) {
        if (!replacing || !IsDenied(failure.errorCode))
            throw;
        way_ = Way::DirectWriteFallback;
        return;
    }
    if (replacing && !TakeIdentity(temporary_.file, target_)) {
        temporary_ = Temporary();
        way_ = Way::DirectWriteFallback;
    }
}

void Save::Append(std::span<const std::uint8_t> bytes)
{
    switch (way_) {
    case Way::NewFile:
        return WriteAll(temporary_.file, bytes);
    case Way::Through:
        return WriteAll(device_, bytes, true);
    case Way::DirectWriteFallback:
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return;
    }
}

void Save::Commit()
{
    if (way_ == Way::Through)
        return;
    if (way_ == Way::DirectWriteFallback)
        return WriteInPlace();
    FlushContent();
    TakeTargetsPlace();
    FlushNewName(target_);
}

// A new file that is still unnamed takes the target's name at once, and a
// target that appeared meanwhile makes that fail. Otherwise the rename is
// what replaces a file atomically, so an unnamed file is given a name for
// the instant before it.
void Save::TakeTargetsPlace()
{
    if (temporary_.name.empty() && target_.kind == Target::Kind::Missing &&
        GiveName(temporary_.file, target_, target_.name)) {
        temporary_.file.Close();
        return;
    }
    if (temporary_.name.empty())
        temporary_.name = UnderAFreshName([&](const std::string& name) {
                              return GiveName(temporary_.file, target_, name) ? std::optional(true) : std::nullopt;
                          }).second;
    PutInPlace(temporary_.file, temporary_.name, target_);
    temporary_.name.clear();
    temporary_.file.Close();
}

// The file keeps its identity, links and all, but its old bytes are
// overwritten where they are. The space is reserved first, so that a full
// disk fails before any old byte changes; after that, only a crash in the
// middle of the write can leave old and new bytes mixed. A file that this
// save created (in an append-only folder) has a new name in its folder,
// which is flushed too.
void Save::WriteInPlace() const
{
    const Handle file = OpenInPlace(target_);
    Reserve(file, pending_);
    WriteAll(file, pending_);
    SetSize(file, pending_.size());
    Flush(file);
    if (target_.kind == Target::Kind::Missing)
        FlushNewName(target_);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path)
{
    Target::Kind kind = Target::Kind::Missing;
    Raising(path_, kind, [&] { save_ = std::make_unique<Save>(path_, kind); });
}

AtomicFileWriter::~AtomicFileWriter() = default;

// A save that failed is let go at once, which takes its temporary file away.
void AtomicFileWriter::Append(std::span<const std::uint8_t> bytes)
{
    if (!save_)
        return;
    try {
        Raising(path_, save_->Kind(), [&] { save_->Append(bytes); });
    } catch (...) {
        save_.reset();
        throw;
    }
}

void AtomicFileWriter::Commit()
{
    if (!save_)
        return;
    try {
        Raising(path_, save_->Kind(), [&] { save_->Commit(); });
    } catch (...) {
        save_.reset();
        throw;
    }
    save_.reset();
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    AtomicFileWriter writer(path);
    writer.Append(bytes);
    writer.Commit();
}

namespace {

// A held file keeps its temporary file open, and its folder when the file
// before it lies in another.
constexpr std::size_t DescriptorsOfAHeldFile = 2;

// The budget's descriptors of held files, given back whatever happens.
struct HeldDescriptors {
    std::size_t count = 0;
    ~HeldDescriptors() { DescriptorBudget::Give(count * DescriptorsOfAHeldFile); }
};

}  // namespace

AtomicFileBatch::AtomicFileBatch(FailureHandler failed) : failed_(std::move(failed)) {}

AtomicFileBatch::~AtomicFileBatch()
{
    const HeldDescriptors given{held_.size()};
    held_.clear();
}

void AtomicFileBatch::Write(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // With the budget spent, the files held so far take their places and
    // give theirs back; with nothing left even then, this one is saved alone.
    bool mayHold = DescriptorBudget::Take(DescriptorsOfAHeldFile);
    if (!mayHold && !held_.empty()) {
        Commit();
        mayHold = DescriptorBudget::Take(DescriptorsOfAHeldFile);
    }
    HeldDescriptors taken{mayHold ? 1u : 0u};
    Target::Kind kind = Target::Kind::Missing;
    std::unique_ptr<Save> save;
    Raising(path, kind, [&] {
        save = std::make_unique<Save>(path, kind, held_.empty() ? nullptr : held_.back().save.get());
        save->Append(bytes);
        if (!mayHold || !save->WaitsForAFlush()) {
            save->Commit();
            save.reset();
        }
    });
    if (!save)
        return;
    held_.push_back(Held{path, std::move(save)});
    taken.count = 0;
}

// Each file system is flushed once, for all the folders on it, which makes every file
// held whole on the disk before any takes its target's place; then the renames, then each
// folder's flush, which makes them last. A file whose step fails is
// reported and the others go on; a folder that cannot be flushed fails
// every file renamed into it, as it fails a single save, and says for each
// that its new bytes are in place.
void AtomicFileBatch::Commit()
{
    // Before held: given back once the files are closed.
    HeldDescriptors given;
    std::vector<Held> held = std::move(held_);
    held_.clear();
    given.count = held.size();
    // Runs step for file; a failure is reported, and the file let go.
    const auto attempt = [&](Held& file, const auto& step) {
        try {
            Raising(file.path, file.save->Kind(), step);
        } catch (const EFCreateError& error) {
            file.save.reset();
            failed_(error);
        }
    };
    enum class Flushed { Not, Whole, FileByFile, Failed };
    struct FileSystem {
        Flushed flushed = Flushed::Not;
        int error = 0;
    };
    // By the file system's number, or by the folder where the system tells none.
    std::map<std::pair<std::optional<std::uint64_t>, std::string>, FileSystem> bySystem;
    std::set<std::string> folders;
    for (Held& file : held) {
        const Target& where = file.save->Where();
        folders.insert(where.folder);
        const std::optional<std::uint64_t> device = FileSystemOf(where);
        FileSystem& system = bySystem[{device, device ? std::string() : where.folder}];
        if (system.flushed == Flushed::Not)
            try {
                system.flushed = SyncFileSystem(file.save->Where()) ? Flushed::Whole : Flushed::FileByFile;
            } catch (const CreateFailure& failure) {
                system = {Flushed::Failed, failure.errorCode};
            }
        if (system.flushed == Flushed::Failed)
            attempt(file, [&] { throw CreateFailure(system.error); });
        else if (system.flushed == Flushed::FileByFile)
            attempt(file, [&] { file.save->FlushContent(); });
    }
    for (Held& file : held)
        if (file.save)
            attempt(file, [&] { file.save->TakeTargetsPlace(); });
    for (const std::string& folder : folders) {
        const auto renamed = std::find_if(held.begin(), held.end(), [&](const Held& file) {
            return file.save && file.save->Where().folder == folder;
        });
        if (renamed == held.end())
            continue;
        try {
            FlushNewName(renamed->save->Where());
        } catch (const NameNotFlushed& failure) {
            for (Held& file : held)
                if (file.save && file.save->Where().folder == folder)
                    attempt(file, [&] { throw failure; });
        }
    }
}
