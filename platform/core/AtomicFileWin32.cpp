// The Windows primitives of the save policy in AtomicFile.cpp: the new file
// is put in the target's place by ReplaceFileW, which keeps the old file's
// attributes and security, or by MoveFileExW when there is no old file.
#include "AtomicFileSystem.h"

#include "AtomicFile.h"
#include "SysUtils.h"

#include <algorithm>
#include <windows.h>

namespace AtomicFileSystem {

const ErrorCodes Errors = {ERROR_ACCESS_DENIED, ERROR_FILE_EXISTS, ERROR_DISK_FULL};

bool IsDenied(int errorCode)
{
    return errorCode == ERROR_ACCESS_DENIED;
}

NativeHandle NoHandle()
{
    return INVALID_HANDLE_VALUE;
}

bool CloseNative(NativeHandle handle)
{
    return CloseHandle(handle) != 0;
}

int LastError()
{
    return static_cast<int>(GetLastError());
}

namespace {

// The size and the position of a file.
bool SetSizeOf(HANDLE file, LONGLONG size)
{
    LARGE_INTEGER at{};
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

}  // namespace

// The link count needs the right to read attributes; a device that refuses
// it is looked at with no access at all. A folder, or a read-only file, is
// refused as CreateFileW refuses it.
Target LookAt(const std::string& path, const Target*)
{
    Target target;
    target.path = path;
    target.folder = ExtractFileDir(path);
    target.name = ExtractFileName(path);
    auto open = [&](DWORD access) {
        return CreateFileW(WideOf(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE probe = open(FILE_READ_ATTRIBUTES);
    if (probe == INVALID_HANDLE_VALUE)
        probe = open(0);
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(probe);
        BY_HANDLE_FILE_INFORMATION information{};
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
            target.kind = Target::Kind::Device;
        else if (GetFileInformationByHandle(probe, &information))
            target.links = information.nNumberOfLinks;
        CloseHandle(probe);
        if (target.kind == Target::Kind::Device)
            return target;
    }
    const DWORD attributes = GetFileAttributesW(WideOf(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return target;
    target.attributes = attributes;
    target.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Target::Kind::Folder : Target::Kind::Regular;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        target.refusal = ERROR_ACCESS_DENIED;
    return target;
}

Handle OpenThrough(const Target& target)
{
    return Handle(CreateFileW(WideOf(target.path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void ForEachName(const Target& target, const std::function<void(const std::string& name)>& visit)
{
    const std::string& folder = target.folder;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(WideOf(JoinPath(folder, ".palette-viewer-*.tmp")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            visit(NarrowOf(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// A save holds its temporary file open without sharing from its creation to
// its rename, so a leftover that can be deleted belongs to a save that died.
void DeleteIfStale(const Target& target, const std::string& name)
{
    RemoveName(target, name);
}

// A file that another program holds open without sharing its deletion
// cannot be replaced; found before ReplaceFileW, which under Wine leaves a
// file of its own behind when it fails that way.
void CheckReplaceable(const Target& target)
{
    const Handle probe(CreateFileW(WideOf(target.path).c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::optional<Handle> CreateUnnamed(const Target&, std::uint32_t)
{
    return std::nullopt;
}

// No one else may open it while it is being written.
std::optional<Handle> CreateNamed(const Target& target, const std::string& name, std::uint32_t)
{
    const HANDLE file = CreateFileW(WideOf(JoinPath(target.folder, name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS))
        return std::nullopt;
    return Handle(file);
}

bool GiveName(const Handle&, const Target&, const std::string&)
{
    return true;  // every temporary file has its name from the start
}

bool TakeIdentity(const Handle&, const Target&)
{
    return true;  // ReplaceFileW carries it
}

std::size_t WriteSome(const Handle& file, std::span<const std::uint8_t> bytes, bool)
{
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file.Native(), bytes.data(), wanted, &written, nullptr))
        throw CreateFailure(GetLastError());
    return written;
}

void Flush(const Handle& file)
{
    if (!FlushFileBuffers(file.Native()))
        throw CreateFailure(GetLastError());
}

// ReplaceFileW gives the new file the replaced one's attributes, security
// descriptor and creation time. The hidden, system and archive marks are
// also given beforehand, for the systems whose ReplaceFileW does not.
void PutInPlace(Handle& file, const std::string& name, const Target& target)
{
    if (!file.Close())
        throw CreateFailure(GetLastError());
    const std::string temporary = JoinPath(target.folder, name);
    const bool replacing = target.kind != Target::Kind::Missing;
    const DWORD kept = target.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (replacing && kept != 0)
        SetFileAttributesW(WideOf(temporary).c_str(), kept);
    // Again, for a stream during which another program opened the target.
    if (replacing)
        CheckReplaceable(target);
    const BOOL moved = replacing ? ReplaceFileW(WideOf(target.path).c_str(), WideOf(temporary).c_str(), nullptr,
                                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                 : MoveFileExW(WideOf(temporary).c_str(), WideOf(target.path).c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved)
        throw CreateFailure(GetLastError());
}

void RemoveName(const Target& target, const std::string& name)
{
    DeleteFileW(WideOf(JoinPath(target.folder, name)).c_str());
}

bool SyncFileSystem(const Target&)
{
    return false;  // each file is flushed by itself
}

std::optional<std::uint64_t> FileSystemOf(const Target&)
{
    return std::nullopt;  // no flush of a whole file system here
}

void SyncFolder(const Target&) {}  // MOVEFILE_WRITE_THROUGH and ReplaceFileW see to it

// Another save that writes the file in place holds a lock on all of it; this
// one waits for that lock, so that of saves at once the last wins whole.
Handle OpenInPlace(const Target& target)
{
    Handle file(CreateFileW(WideOf(target.path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    OVERLAPPED whole{};
    if (!LockFileEx(file.Native(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        throw CreateFailure(GetLastError());
    return file;
}

// Windows cannot reserve space and keep the size (SetEndOfFile grows the
// file with zeros; FileAllocationInfo is missing under Wine), so the bytes
// past the old end are written first: a crash then leaves the old bytes
// followed by new ones, not by zeros, and a full disk fails before any old
// byte changes.
void Reserve(const Handle& file, std::span<const std::uint8_t> bytes)
{
    LARGE_INTEGER oldSize{};
    if (!GetFileSizeEx(file.Native(), &oldSize))
        throw CreateFailure(GetLastError());
    const auto oldEnd = static_cast<std::uint64_t>(oldSize.QuadPart);
    if (bytes.size() > oldEnd) {
        try {
            if (!SetFilePointerEx(file.Native(), oldSize, nullptr, FILE_BEGIN))
                throw CreateFailure(GetLastError());
            WriteAll(file, bytes.subspan(static_cast<std::size_t>(oldEnd)));
        } catch (const CreateFailure&) {
            // The write's failure is the one to report, not this one's.
            SetSizeOf(file.Native(), oldSize.QuadPart);
            throw;
        }
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.Native(), start, nullptr, FILE_BEGIN))
        throw CreateFailure(GetLastError());
}

void SetSize(const Handle& file, std::uint64_t size)
{
    if (!SetSizeOf(file.Native(), static_cast<LONGLONG>(size)))
        throw CreateFailure(GetLastError());
}

}  // namespace AtomicFileSystem
