// What the save policy of AtomicFile.cpp asks of each system: the system's
// primitives alone, in AtomicFilePosix.cpp and AtomicFileWin32.cpp. Their
// failures throw CreateFailure with the system's error code, until the writer
// gives it the path and what was being done in EFCreateError.
#pragma once

#include "Exceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace AtomicFileSystem {

class CreateFailure {
public:
    explicit CreateFailure(long long errorCode) : errorCode(static_cast<int>(errorCode)) {}
    int errorCode;
};

// The system's error codes that the policy tells apart.
struct ErrorCodes {
    int folder;     // the target is a folder
    int nameTaken;  // a new file's name exists already
    int diskFull;   // a write that took no byte
};
extern const ErrorCodes Errors;

// Whether a failure to create a file in the target's folder means that the
// folder is closed to new files, where the file itself may still be written.
bool IsDenied(int errorCode);

#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif
NativeHandle NoHandle();
bool CloseNative(NativeHandle handle);  // false when the close failed
int LastError();

// An open file, closed with the object.
class Handle {
public:
    Handle() = default;
    // Takes what an open call gave; a failed open throws its error.
    explicit Handle(NativeHandle handle) : handle_(handle)
    {
        if (handle_ == NoHandle())
            throw CreateFailure(LastError());
    }
    ~Handle() { Close(); }
    Handle(Handle&& other) noexcept { std::swap(handle_, other.handle_); }
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    NativeHandle Native() const { return handle_; }
    bool IsOpen() const { return handle_ != NoHandle(); }
    // Closes it now, for what needs the file closed; false when that failed.
    bool Close()
    {
        if (handle_ == NoHandle())
            return true;
        const NativeHandle closing = std::exchange(handle_, NoHandle());
        return CloseNative(closing);
    }

private:
    NativeHandle handle_ = NoHandle();
};

// What the path leads to, looked at before the first byte.
struct Target {
    enum class Kind { Missing, Regular, Folder, Device };

    std::string path;    // the file written: on POSIX every link on the way followed
    std::string folder;  // its folder, "." for a bare name
    std::string name;    // its name in the folder
    // The folder, opened once on POSIX so that every later step is taken in
    // the folder looked at, whatever is renamed on the way to it meanwhile.
    std::shared_ptr<const Handle> folderHandle;
    // A folder whose names can be added but not removed or replaced
    // (chattr +a): a new file can only be created there, an old one written.
    bool appendOnlyFolder = false;
    Kind kind = Kind::Missing;
    int refusal = 0;               // why the file may not be written, 0 when it may
    std::uint32_t links = 0;       // hard links of a regular file
    std::uint32_t attributes = 0;  // the mode on POSIX, the file attributes on Windows
    std::uint32_t owner = 0;       // POSIX only
    std::uint32_t group = 0;       // POSIX only
};

// A neighbour looked at before, in the same batch, lends its folder when the
// folder's name is the same.
Target LookAt(const std::string& path, const Target* neighbour = nullptr);

// A device or a pipe, opened to be written into as it is.
Handle OpenThrough(const Target& target);

// Calls visit with the name of every entry of the target's folder that is
// not a folder.
void ForEachName(const Target& target, const std::function<void(const std::string& name)>& visit);
// Deletes the leftover name in the target's folder if no save holds it any more.
void DeleteIfStale(const Target& target, const std::string& name);

// Fails, as the system would fail the replacement, when another program
// holds the target in a way that forbids it; nothing to do where none can.
void CheckReplaceable(const Target& target);

// A new file in the target's folder with no name yet, so that a save killed
// while it writes leaves nothing; empty where the system or the file system
// has none, or where it could not be named later.
std::optional<Handle> CreateUnnamed(const Target& target, std::uint32_t mode);
// A new file of name in the target's folder, open to this save alone; empty
// when the name is taken, or was taken from under it.
std::optional<Handle> CreateNamed(const Target& target, const std::string& name, std::uint32_t mode);
// Gives an unnamed file name in the target's folder, the target's own name
// or a leftover's; false when the name is taken.
bool GiveName(const Handle& file, const Target& target, const std::string& name);

// Gives file what the target it replaces has: the owner, group, mode,
// access list and other extended attributes on POSIX. False where the
// writer may not give the owner or group. Nothing to do where the
// replacement itself carries them.
bool TakeIdentity(const Handle& file, const Target& target);

// Writes what it can of bytes, at least one byte unless the system took none;
// through tells a device or a pipe from a file of the save's own.
std::size_t WriteSome(const Handle& file, std::span<const std::uint8_t> bytes, bool through);
// Every byte, or the failure.
void WriteAll(const Handle& file, std::span<const std::uint8_t> bytes, bool through = false);
void Flush(const Handle& file);

// Puts the closed or open temporary file name in the target's place.
void PutInPlace(Handle& file, const std::string& name, const Target& target);
void RemoveName(const Target& target, const std::string& name);
// Flushes the whole file system that the target's folder is on, for a
// batch; false where the system has no such flush, or the folder was opened
// for its names alone.
bool SyncFileSystem(const Target& target);
// The file system that the target's folder is on, where the system tells:
// one flush of it serves every folder on it.
std::optional<std::uint64_t> FileSystemOf(const Target& target);
// Makes the rename in the target's folder last through a crash, where the
// system needs a step for that; a flush that fails is a failed save.
void SyncFolder(const Target& target);

// The direct-write fallback's steps: the target opened as it is (or created,
// in an append-only folder) and locked against other writers until it is
// closed, its space for the bytes reserved with no zeros past the old end
// (restoring the old size on failure) and the file positioned at its start,
// and its end set once the bytes are written.
Handle OpenInPlace(const Target& target);
void Reserve(const Handle& file, std::span<const std::uint8_t> bytes);
void SetSize(const Handle& file, std::uint64_t size);

}  // namespace AtomicFileSystem
