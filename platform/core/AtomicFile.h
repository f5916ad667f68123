// Writing a file so that it is never lost halfway: the new content goes to a
// temporary file beside the target, reaches the disk, and only then takes
// the target's name. A failure or a crash leaves the old file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Replaces path with exactly bytes, keeping the replaced file's identity: its
// owner, group, mode and other hard links (on Windows its attributes and
// security). A symbolic link is written through, and creates the file it
// names when that does not exist. An existing file that is read-only, or a
// folder, is not replaced; a device or a pipe, such as /dev/null, is written
// into and stays what it is, and a pipe that nobody reads fails at once.
// Raises EFCreateError with "Cannot create file "path". " for a new file,
// "Cannot replace file "path". " for an existing one and "Cannot write file
// "path". " for a device or a pipe, then the system's own reason, when the
// file cannot be created, written in full, put in place or flushed to the
// disk with its folder; no temporary file is left behind then. It is an AtomicFileWriter below that
// is given every byte at once.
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
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Append(std::span<const std::uint8_t> bytes);
    void Commit();

private:
    class Save;  // the way chosen for the target, and its steps

    std::string path_;  // as the caller named it, for the message
    std::unique_ptr<Save> save_;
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
