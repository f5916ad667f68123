// Writing a file so that it is never lost halfway: the new content goes to a
// temporary file beside the target, reaches the disk, and only then takes
// the target's name. A failure or a crash leaves the old file as it was.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Replaces path with exactly bytes, keeping the replaced file's identity: its
// owner, group, mode, access list, extended attributes and other hard links
// (on Windows its attributes and security). A symbolic link is written
// through, and creates the file it names when that does not exist. An
// existing file that is read-only, or a folder, is not replaced; a device or
// a pipe, such as /dev/null, is written into and stays what it is, and a
// pipe that nobody reads fails at once. Raises EFCreateError with "Cannot
// create file "path". " for a new file, "Cannot replace file "path". " for
// an existing one and "Cannot write file "path". " for a device or a pipe,
// then the system's own reason, when the file cannot be created, written in
// full, put in place or flushed to the disk with its folder; no temporary
// file is left behind then. A folder that cannot be flushed once the new file
// has its name fails the save with "The new file is in place as "path", but
// its folder could not be flushed...", as the old file is gone by then. It
// is an AtomicFileWriter below that is given every byte at once.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// The same replacement for content that comes piece by piece, such as a
// report that is written while its files are read. Each piece goes to the
// new file as it comes, so that only the piece at hand is held in memory;
// the exception is a file that keeps its identity only by being written in
// place (one with other hard links, one whose owner the writer cannot give,
// one in a folder closed to new files), whose whole content is held until
// Commit so that a full disk fails before any old byte changes. The target
// changes at Commit alone, whole; a writer that is destroyed without it, or
// that raised, leaves the target as it was and no temporary file. Each call
// raises as WriteFileAtomically does; after a failure the writer holds
// nothing and its later calls do nothing. An Append that is written goes at
// once, so callers gather small pieces first.
namespace AtomicFileSystem {
class Save;  // the way chosen for a target, and its steps
}

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Append(std::span<const std::uint8_t> bytes);
    void Commit();

private:
    std::string path_;  // as the caller named it, for the message
    std::unique_ptr<AtomicFileSystem::Save> save_;
};

// Many files written as one batch, such as palette-extract's outputs into a
// folder. Each is created or replaced as WriteFileAtomically does it, and
// after a crash at any instant is either as it was or whole with its new
// bytes; but where a single save flushes its file and then its folder, the
// batch flushes each file system once for all its files on it, renames
// them, then flushes each folder once. A target that is written in place or through is
// written at once, as a single save. The files take their targets' places
// at Commit, or before, whenever the batch holds as many open files as
// DescriptorBudget gives it; one that a batch dropped without its Commit
// leaves its target as it was.
class AtomicFileBatch {
public:
    // A failure that comes after Write has returned, at a flush or a rename,
    // goes to failed, once for each file it fails.
    using FailureHandler = std::function<void(const std::exception& error)>;
    explicit AtomicFileBatch(FailureHandler failed);
    ~AtomicFileBatch();
    AtomicFileBatch(const AtomicFileBatch&) = delete;
    AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;

    // Raises as WriteFileAtomically does for what fails at once.
    void Write(const std::string& path, std::span<const std::uint8_t> bytes);
    void Commit();

private:
    struct Held {
        std::string path;  // as the caller named it
        std::unique_ptr<AtomicFileSystem::Save> save;
    };

    FailureHandler failed_;
    std::vector<Held> held_;  // each with DescriptorBudget's descriptors
};

// The name that a save's temporary file has in the target's folder while it
// has one. It says what it is, so that the leftover of a save that was killed
// is recognised: the next save into that folder deletes it.
std::string UnfinishedSaveName(std::uint64_t token);

// Whether name is one of those.
bool IsUnfinishedSaveName(const std::string& name);

// A random number for UnfinishedSaveName.
std::uint64_t RandomSaveToken();

// Whether this is the process's first save into folder. The leftovers of
// killed saves are cleared then, so that writing many files into one folder
// reads it once.
bool FirstSaveInto(const std::string& folder);
