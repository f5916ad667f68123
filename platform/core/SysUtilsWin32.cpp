// Folder search and the executable's path on Windows, in the ANSI code page.
#include "SysUtils.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

const char PathDelim = '\\';
const char* const FolderDelimiters = "\\:";

std::string ExecutablePath()
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A full buffer means the path may have been cut short.
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The ANSI spelling of a wide text; lossy is set when some character has
// none. No best fit: a near letter would name another file.
std::string AnsiOfWide(const std::wstring& text, bool& lossy)
{
    lossy = false;
    if (text.empty())
        return {};
    BOOL defaultUsed = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, &defaultUsed);
    if (length <= 0) {
        lossy = true;
        return {};
    }
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), ansi.data(), length,
                        nullptr, &defaultUsed);
    lossy = defaultUsed != FALSE;
    return ansi;
}

}  // namespace

std::string AnsiPathOfWide(const wchar_t* path)
{
    const std::wstring wide = path;
    bool lossy = false;
    std::string ansi = AnsiOfWide(wide, lossy);
    if (!lossy)
        return ansi;
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return ansi;
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
    if (length == 0 || length >= size)
        return ansi;
    shortPath.resize(length);
    bool shortLossy = false;
    const std::string shortAnsi = AnsiOfWide(shortPath, shortLossy);
    return shortLossy ? ansi : shortAnsi;
}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int k = 1; k < count; ++k)
        arguments.push_back(AnsiPathOfWide(words[k]));
    LocalFree(words);
    return arguments;
}

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool StandardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned UsableProcessorCount()
{
    // The processors of the process's own group that it may run on.
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return 1;
    unsigned count = 0;
    for (; processMask != 0; processMask &= processMask - 1)
        ++count;
    return count > 0 ? count : 1;
}

int GetFileStatus(const std::string& path, FileStatus& status)
{
    // No access asked and every sharing allowed: only the file's information
    // is read, and a file that another program holds open still answers.
    // Backup semantics let a folder be opened too.
    const HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return static_cast<int>(::GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    const bool read = ::GetFileInformationByHandle(file, &information) != 0;
    const DWORD error = ::GetLastError();
    const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
    ::CloseHandle(file);
    if (!read)
        return static_cast<int>(error);
    status.identity = {information.dwVolumeSerialNumber,
                       (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    status.isFolder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.isRegularFile = onDisk && !status.isFolder;
    return 0;
}

struct SearchHandle {
    SearchHandle(HANDLE search, std::string folder) : search(search), folder(std::move(folder)) {}
    ~SearchHandle() { ::FindClose(search); }
    SearchHandle(const SearchHandle&) = delete;
    SearchHandle& operator=(const SearchHandle&) = delete;

    HANDLE search;
    WIN32_FIND_DATAA found{};
    std::string folder;
    std::shared_ptr<const OpenFolder> shared;
};

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;

std::int64_t TSearchRec::Size() const
{
    if (!Handle)
        return 0;
    // The folder read carries it: nothing more to ask.
    return (std::int64_t{Handle->found.nFileSizeHigh} << 32) | Handle->found.nFileSizeLow;
}

// Windows opens files by path only.
OpenFolder::~OpenFolder() = default;

namespace {

// The entry that the handle holds now, unless the record's attributes pass it over.
bool TakeEntry(TSearchRec& rec)
{
    const WIN32_FIND_DATAA& found = rec.Handle->found;
    // The low six attribute bits of Windows are the search attributes themselves.
    const int attributes = static_cast<int>(found.dwFileAttributes) & faAnyFile;
    if (attributes & rec.ExcludeAttr)
        return false;
    rec.Name = found.cFileName;
    rec.Attr = attributes;
    rec.Kind = attributes & faDirectory ? EntryKind::Folder : EntryKind::Unknown;
    return true;
}

}  // namespace

int FindNext(TSearchRec& rec)
{
    if (!rec.Handle)
        return ERROR_INVALID_HANDLE;
    do {
        if (!FindNextFileA(rec.Handle->search, &rec.Handle->found))
            return static_cast<int>(GetLastError());
    } while (!TakeEntry(rec));
    return 0;
}

int FindFirst(const std::string& pattern, int attr, TSearchRec& rec)
{
    FindClose(rec);
    rec.Mask = pattern;
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
    WIN32_FIND_DATAA found{};
    // The system matches the mask itself, "*.*" included, and lists "." and "..".
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
    rec.Handle = std::make_unique<SearchHandle>(search, ExtractFileDir(pattern));
    rec.Handle->found = found;
    const int result = TakeEntry(rec) ? 0 : FindNext(rec);
    if (result != 0)
        FindClose(rec);
    return result;
}

void FindClose(TSearchRec& rec)
{
    rec.Handle.reset();
}

FolderEntry CurrentEntry(const TSearchRec& rec)
{
    if (!rec.Handle)
        return {nullptr, rec.Name, rec.Kind};
    if (!rec.Handle->shared)
        rec.Handle->shared = std::make_shared<const OpenFolder>(rec.Handle->folder, -1);
    return {rec.Handle->shared, rec.Name, rec.Kind};
}
