// Folder search and the executable's path on Windows, through the wide
// routines, in the names' encoding of the process.
#include "SysUtils.h"

#include "Utf8Code.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

const char PathDelim = '\\';
const char* const FolderDelimiters = "\\:";

namespace {

NameEncoding nameEncoding = NameEncoding::AnsiCodePage;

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

bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Wide names are any 16-bit units, lone surrogates too: each is spelt as the
// three bytes of its code, so that every name comes back as it was.
std::string Utf8OfWide(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const wchar_t unit = text[k];
        if (IsHighSurrogate(unit) && k + 1 < text.size() && IsLowSurrogate(text[k + 1])) {
            AppendUtf8Code(out,
                           0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) + (std::uint32_t(text[k + 1]) - 0xDC00));
            ++k;
        } else {
            AppendUtf8Code(out, std::uint32_t(unit));
        }
    }
    return out;
}

// The reverse of Utf8OfWide. A byte that starts no sequence of UTF-8 reads
// as U+FFFD, which names no file that was spelt here.
std::wstring WideOfUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8CodeAt(text, k, code);
        if (length == 0) {
            out += L'\xFFFD';
            ++k;
            continue;
        }
        if (code >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code);
        }
        k += length;
    }
    return out;
}

}  // namespace

void UseNameEncoding(NameEncoding encoding)
{
    nameEncoding = encoding;
}

NameEncoding CurrentNameEncoding()
{
    return nameEncoding;
}

std::wstring WideOf(const std::string& text)
{
    if (nameEncoding == NameEncoding::Utf8)
        return WideOfUtf8(text);
    if (text.empty())
        return {};
    // As the ANSI routines read their names.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string NarrowOf(const std::wstring& text)
{
    if (nameEncoding == NameEncoding::Utf8)
        return Utf8OfWide(text);
    if (text.empty())
        return {};
    // As the ANSI routines spell the names they give: the code page's best fit.
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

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

namespace {

// A wide path in the process's encoding; in the ANSI code page, a name
// outside it by its short form where there is one.
std::string PathOfWide(const wchar_t* path)
{
    return nameEncoding == NameEncoding::Utf8 ? Utf8OfWide(path) : AnsiPathOfWide(path);
}

}  // namespace

std::string ExecutablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A full buffer means the path may have been cut short.
        if (length < buffer.size())
            return PathOfWide(std::wstring(buffer.data(), length).c_str());
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int /*argc*/, char** /*argv*/)
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int k = 1; k < count; ++k)
        arguments.push_back(PathOfWide(words[k]));
    LocalFree(words);
    return arguments;
}

std::FILE* OpenFileStream(const std::string& path, const char* mode)
{
    return _wfopen(WideOf(path).c_str(), WideOf(mode).c_str());
}

// Windows compares names without case in every folder.
NameCase NameCaseOfFolder(const std::string&)
{
    return NameCase::Ignored;
}

std::string NameWithoutCase(const std::string& name)
{
    const std::wstring wide = WideOf(name);
    if (wide.empty())
        return name;
    const int size = static_cast<int>(wide.size());
    std::wstring upper(wide.size(), L'\0');
    // The invariant locale's simple mapping, one unit for one, as the file
    // system's table of upper case has it.
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), size, nullptr, nullptr,
                      0) != size)
        return name;
    return NarrowOf(upper);
}

void UseBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// A console; the device NUL, which the C library also takes for a terminal,
// is none.
bool StandardOutputIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned StandardErrorColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console))
        return 0;
    const int columns = console.srWindow.Right - console.srWindow.Left + 1;
    return columns > 0 ? static_cast<unsigned>(columns) : 0;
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
    const HANDLE file = ::CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    WIN32_FIND_DATAW found{};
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
namespace {

// The entry that the handle holds now, unless the record's attributes pass it over.
bool TakeEntry(TSearchRec& rec)
{
    const WIN32_FIND_DATAW& found = rec.Handle->found;
    // The low six attribute bits of Windows are the search attributes themselves.
    const int attributes = static_cast<int>(found.dwFileAttributes) & faAnyFile;
    if (attributes & rec.ExcludeAttr)
        return false;
    rec.Name = NarrowOf(found.cFileName);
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
        if (!FindNextFileW(rec.Handle->search, &rec.Handle->found))
            return static_cast<int>(GetLastError());
    } while (!TakeEntry(rec));
    return 0;
}

int FindFirst(const std::string& pattern, int attr, TSearchRec& rec)
{
    FindClose(rec);
    rec.Mask = pattern;
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
    WIN32_FIND_DATAW found{};
    // The system matches the mask itself, "*.*" included, and lists "." and "..".
    const HANDLE search = FindFirstFileW(WideOf(pattern).c_str(), &found);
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
