// Reading picture files on Windows.
#include "ByteSource.h"

#include "Exceptions.h"
#include "SysUtils.h"

#include <algorithm>
#include <windows.h>

namespace {

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

FileSource::FileSource(const std::string& path)
{
    // Others may read the picture meanwhile, but not write it. A folder
    // cannot be opened this way and is refused with the system's own text.
    const HANDLE file = CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        RaiseFileOpenError(path, static_cast<int>(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // Pipes and devices report no size; they are read as the empty file they look like.
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0)
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    ReadHead();
}

// Windows opens by path only, and takes the size at opening.
FileSource::FileSource(const std::string& path, const FolderEntry&) : FileSource(path) {}

std::uint64_t FileSource::SizeOfFile() const
{
    return size_;
}

FileSource::~FileSource()
{
    CloseHandle(AsHandle(handle_));
}

std::size_t FileSource::ReadFromFile(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    while (done < out.size()) {
        // The offset travels with each read, so no shared file position is moved.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), out.data() + done, wanted, &got, &at) || got == 0)
            break;  // end of file, or an error that leaves the rest unread
        done += got;
    }
    return done;
}
