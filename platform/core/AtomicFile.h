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
// Raises EFCreateError with "Cannot create file "path". " and the system's
// text when the file cannot be created, written in full or put in place; no
// temporary file is left behind then. It is an AtomicFileWriter below that
// is given every byte at once.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// The same replacement for content that comes piece by piece, such as a
// report that is written while its files are read: only the piece at hand is
// held in memory. The target changes at Commit alone, whole; a writer that
// is destroyed without it, or that raised, leaves the target as it was and
// no temporary file. Each call raises as WriteFileAtomically does; after a
// failure the writer holds nothing and its later calls do nothing. Every
// Append writes at once, so callers gather small pieces first.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Append(std::span<const std::uint8_t> bytes);
    void Commit();

    // What each system writes into. Its calls throw AtomicFileSystem::CreateFailure
    // with the system's error code; the writer raises that with the path.
    class Target {
    public:
        virtual ~Target() = default;
        virtual void Append(std::span<const std::uint8_t> bytes) = 0;
        virtual void Commit() = 0;
    };

private:
    static std::unique_ptr<Target> Open(const std::string& path);  // of each system

    std::string path_;  // as the caller named it, for the message
    std::unique_ptr<Target> target_;
};

// The name that a save's temporary file has in the target's folder while it
// has one. It says what it is, so that the leftover of a save that was killed
// is recognised: the next save into that folder deletes it.
std::string UnfinishedSaveName(std::uint64_t token);

// Whether name is one of those, or one of the ".palette-viewer-N.tmp" files
// that earlier versions left in the same way.
bool IsUnfinishedSaveName(const std::string& name);

// A random number for UnfinishedSaveName.
std::uint64_t RandomSaveToken();

// Whether this is the process's first save into folder. The leftovers of
// killed saves are cleared then, so that writing many files into one folder
// reads it once.
bool FirstSaveInto(const std::string& folder);
