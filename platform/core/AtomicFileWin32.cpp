// The atomic save on Windows: a temporary file in the target's folder,
// FlushFileBuffers, then MoveFileExA over the target.
#include "AtomicFile.h"

#include "Exceptions.h"
#include "SysUtils.h"

#include <algorithm>
#include <random>
#include <windows.h>

namespace {

class CreateFailure {
public:
    explicit CreateFailure(DWORD errorCode) : errorCode(static_cast<int>(errorCode)) {}
    int errorCode;
};

// Creates a new file of its own name in folder, which no one else may open
// while it is being written; returns its handle and path.
HANDLE CreateTemporary(const std::string& folder, std::string& temporaryPath)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = JoinPath(folder, ".palette-viewer-" + std::to_string(entropy()) + ".tmp");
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

// A device such as NUL or a pipe holds no old content to lose, and cannot
// be replaced by a file: it is written into as it is.
bool IsDeviceOrPipe(const std::string& target)
{
    const HANDLE probe = CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(probe);
    CloseHandle(probe);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

void WriteThrough(const std::string& target, std::span<const std::uint8_t> bytes)
{
    const HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw CreateFailure(GetLastError());
    try {
        WriteAll(file, bytes);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    CloseHandle(file);
}

void Replace(const std::string& target, std::span<const std::uint8_t> bytes)
{
    if (IsDeviceOrPipe(target))
        return WriteThrough(target, bytes);
    // A folder, or a read-only file, is refused as CreateFileA refuses it.
    const DWORD existing = GetFileAttributesA(target.c_str());
    const bool replacing = existing != INVALID_FILE_ATTRIBUTES;
    if (replacing && (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        throw CreateFailure(ERROR_ACCESS_DENIED);

    std::string temporaryPath;
    HANDLE file = CreateTemporary(ExtractFileDir(target), temporaryPath);
    try {
        WriteAll(file, bytes);
        if (!FlushFileBuffers(file))
            throw CreateFailure(GetLastError());
        const BOOL closed = CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
        if (!closed)
            throw CreateFailure(GetLastError());
        // The replaced file's hidden, system and archive marks stay with its name.
        const DWORD kept = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        if (replacing && kept != 0)
            SetFileAttributesA(temporaryPath.c_str(), kept);
        if (!MoveFileExA(temporaryPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throw CreateFailure(GetLastError());
    } catch (...) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteFileA(temporaryPath.c_str());
        throw;
    }
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    try {
        Replace(path, bytes);
    } catch (const CreateFailure& failure) {
        RaiseFileCreateError(path, failure.errorCode);
    }
}
