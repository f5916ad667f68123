// The atomic save on Windows: a temporary file in the target's folder,
// written piece by piece, FlushFileBuffers, then ReplaceFileA over the target
// (MoveFileExA where there is none yet); or, where that would lose what the
// file is, a write in place.
#include "AtomicFile.h"

#include "AtomicFileFailure.h"
#include "Exceptions.h"
#include "SysUtils.h"

#include <algorithm>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

using AtomicFileSystem::CreateFailure;

// A save holds its temporary file open without sharing from its creation to
// its rename, so a leftover that can be deleted belongs to a save that died.
void DeleteStaleLeftovers(const std::string& folder)
{
    if (!FirstSaveInto(folder))
        return;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(JoinPath(folder, ".palette-viewer-*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsUnfinishedSaveName(entry.cFileName))
            DeleteFileA(JoinPath(folder, entry.cFileName).c_str());
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

// Creates a new file of its own name in folder, which no one else may open
// while it is being written; returns its handle and path.
HANDLE CreateTemporary(const std::string& folder, std::string& temporaryPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = JoinPath(folder, UnfinishedSaveName(RandomSaveToken()));
        const HANDLE file = CreateFileA(temporaryPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw CreateFailure(error);
    }
    throw CreateFailure(ERROR_FILE_EXISTS);
}

void WriteAll(HANDLE file, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(file, bytes.data() + done, wanted, &written, nullptr))
            throw CreateFailure(GetLastError());
        if (written == 0)
            throw CreateFailure(ERROR_DISK_FULL);
        done += written;
    }
}

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle)
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            throw CreateFailure(GetLastError());
    }
    ~Handle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    Handle(Handle&& other) noexcept { std::swap(handle_, other.handle_); }
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    operator HANDLE() const { return handle_; }
    // Closes it now, for what needs the file closed; false when that failed.
    bool Close()
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            return true;
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed != 0;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// What kind of thing target is, looked at without opening it for writing.
struct Existing {
    bool device = false;  // a device such as NUL, or a pipe
    DWORD links = 0;      // hard links of a file; 0 when there is no file
};

Existing LookAt(const std::string& target)
{
    // The link count needs the right to read attributes; a device that
    // refuses it is looked at with no access at all.
    auto open = [&](DWORD access) {
        return CreateFileA(target.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE probe = open(FILE_READ_ATTRIBUTES);
    if (probe == INVALID_HANDLE_VALUE)
        probe = open(0);
    if (probe == INVALID_HANDLE_VALUE)
        return {};
    Existing existing;
    const DWORD type = GetFileType(probe);
    existing.device = type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!existing.device && GetFileInformationByHandle(probe, &information))
        existing.links = information.nNumberOfLinks;
    CloseHandle(probe);
    return existing;
}

// The file keeps its identity, links and all, but its old bytes are
// overwritten where they are. The space is reserved first, so that a full
// disk fails before any old byte changes; after that, only a crash in the
// middle of the write can leave old and new bytes mixed.
void WriteInPlace(const std::string& target, std::span<const std::uint8_t> bytes)
{
    const Handle file(CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER oldSize{};
    if (!GetFileSizeEx(file, &oldSize))
        throw CreateFailure(GetLastError());
    auto setSize = [&](LONGLONG size) {
        LARGE_INTEGER at{};
        at.QuadPart = size;
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    };
    const LONGLONG newSize = static_cast<LONGLONG>(bytes.size());
    if (newSize > oldSize.QuadPart && !setSize(newSize)) {
        const DWORD error = GetLastError();
        setSize(oldSize.QuadPart);
        throw CreateFailure(error);
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throw CreateFailure(GetLastError());
    WriteAll(file, bytes);
    if (!setSize(newSize) || !FlushFileBuffers(file))
        throw CreateFailure(GetLastError());
}

// A file that another program holds open without sharing its deletion
// cannot be replaced; found before ReplaceFileA, which under Wine leaves a
// file of its own behind when it fails that way.
void EnsureReplaceable(const std::string& target)
{
    const Handle probe(CreateFileA(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Which target takes which way, and why:
// - A folder, or a read-only file, is refused.
// - A device or a pipe is written into, never replaced; each piece goes to
//   it as it comes.
// - Any other file is written, piece by piece, to a temporary file of
//   UnfinishedSaveName in the target's folder, flushed, and put in the
//   target's place by ReplaceFileA, which keeps the old file's attributes and
//   security, or by MoveFileExA when there is no old file. A crash leaves the
//   old bytes or the new ones; a leftover of a killed save is deleted by the
//   next save into its folder.
// - A file with other hard links, and a writable file in a folder where no
//   new file can be created, keep their identity: they are written in place
//   (WriteInPlace), after the space is reserved. There the old bytes are at
//   risk from a crash in the middle of the write, but never from a full disk.
//   The reservation needs the final size, so there the pieces are held in
//   memory until Commit and written together: these are rare targets, and a
//   full disk must still fail before any old byte changes.
class Win32Target final : public AtomicFileWriter::Target {
public:
    explicit Win32Target(const std::string& path) : path_(path) { Begin(); }
    // A temporary file that did not take the target's name goes away again.
    ~Win32Target() override
    {
        if (!temporaryPath_.empty()) {
            file_.Close();
            DeleteFileA(temporaryPath_.c_str());
        }
    }
    void Append(std::span<const std::uint8_t> bytes) override;
    void Commit() override;

private:
    enum class Way { Through, Rename, InPlace };

    void Begin();

    std::string path_;
    DWORD attributes_ = INVALID_FILE_ATTRIBUTES;  // of the file replaced, if any
    Way way_ = Way::Rename;
    Handle file_;  // the device, or the temporary file
    std::string temporaryPath_;
    std::vector<std::uint8_t> pending_;
};

void Win32Target::Begin()
{
    const Existing existing = LookAt(path_);
    if (existing.device) {
        way_ = Way::Through;
        file_ = Handle(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return;
    }
    // A folder, or a read-only file, is refused as CreateFileA refuses it.
    attributes_ = GetFileAttributesA(path_.c_str());
    const bool replacing = attributes_ != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes_ & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw CreateFailure(ERROR_ACCESS_DENIED);
    DeleteStaleLeftovers(ExtractFileDir(path_));
    // A second name would keep the old bytes after a replace.
    way_ = replacing && existing.links > 1 ? Way::InPlace : Way::Rename;
    if (way_ == Way::InPlace)
        return;
    if (replacing)
        EnsureReplaceable(path_);
    std::string temporaryPath;
    try {
        file_ = Handle(CreateTemporary(ExtractFileDir(path_), temporaryPath));
    } catch (const CreateFailure& failure) {
        if (!replacing || failure.errorCode != ERROR_ACCESS_DENIED)
            throw;
        way_ = Way::InPlace;
        return;
    }
    temporaryPath_ = std::move(temporaryPath);
}

void Win32Target::Append(std::span<const std::uint8_t> bytes)
{
    if (way_ == Way::InPlace)
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    else
        WriteAll(file_, bytes);
}

// ReplaceFileA gives the new file the replaced one's attributes, security
// descriptor and creation time. The hidden, system and archive marks are
// also given beforehand, for the systems whose ReplaceFileA does not.
void Win32Target::Commit()
{
    if (way_ == Way::Through)
        return;
    if (way_ == Way::InPlace)
        return WriteInPlace(path_, pending_);
    if (!FlushFileBuffers(file_))
        throw CreateFailure(GetLastError());
    if (!file_.Close())
        throw CreateFailure(GetLastError());
    const bool replacing = attributes_ != INVALID_FILE_ATTRIBUTES;
    const DWORD kept = attributes_ & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (replacing && kept != 0)
        SetFileAttributesA(temporaryPath_.c_str(), kept);
    // Again, for a stream during which another program opened the target.
    if (replacing)
        EnsureReplaceable(path_);
    const BOOL moved = replacing ? ReplaceFileA(path_.c_str(), temporaryPath_.c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExA(temporaryPath_.c_str(), path_.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved)
        throw CreateFailure(GetLastError());
    temporaryPath_.clear();
}

}  // namespace

std::unique_ptr<AtomicFileWriter::Target> AtomicFileWriter::Open(const std::string& path)
{
    return std::make_unique<Win32Target>(path);
}
