// File and folder routines: paths and names, the folder search, and the executable's
// own path. Paths are byte strings, passed to the system unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The system's folder separator: "/", or "\" on Windows.
extern const char PathDelim;
// The characters that end a path's folder part: the separator, and on
// Windows the ":" of a drive too.
extern const char* const FolderDelimiters;

// The folder part of path: up to the last folder delimiter, which is dropped
// when it is the separator, is not the first character and does not follow
// another delimiter ("/prog" gives "/", "C:\prog.exe" gives "C:\").
std::string ExtractFileDir(const std::string& path);

// The name that path ends in, without its folder: the text after the last
// folder delimiter, once separators at the end are dropped ("art/" gives
// "art").
std::string ExtractFileName(const std::string& path);

// The text after the last full stop of path, provided that no folder
// delimiter follows it; otherwise empty.
std::string ExtractFileExtension(const std::string& path);

// name within folder: one separator between them unless folder already ends
// in a folder delimiter; name alone when folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// text with A to Z turned to a to z; every other byte of the ANSI code page,
// accented letters too, stays as it is.
std::string LowerCaseAnsi(std::string text);

// The full path of the running executable, as the system reports it for the
// program's own module: started through a symbolic link, the link's target.
std::string ExecutablePath();

// How a program's paths and texts spell what lies outside ASCII on Windows,
// where the system's names are wide: in the ANSI code page, as the viewer's
// routines take them, or in UTF-8, which spells every name. A process
// chooses once, at its start, before any path is used. Elsewhere paths are
// the system's own bytes and the choice changes nothing.
enum class NameEncoding {
    AnsiCodePage,
    Utf8,
};
void UseNameEncoding(NameEncoding encoding);
NameEncoding CurrentNameEncoding();

// The words of the command line after the program's name. On Windows they
// come from the wide command line, not from argv: argv holds the ANSI code
// page's best fit of each word, which may name another file or none. In
// UTF-8 each word is spelt whole; in the ANSI code page as AnsiPathOfWide
// spells it.
std::vector<std::string> ProgramArguments(int argc, char** argv);

#ifdef _WIN32
// A wide path as the ANSI routines take it. A name outside the code page
// has no ANSI spelling, so its short form, which the system keeps for such
// names, is taken instead; where there is none, the path is spelt as nearly
// as the code page allows, and then names nothing.
std::string AnsiPathOfWide(const wchar_t* path);

// A path or text in the process's encoding as the wide routines take it,
// and a wide one back. UTF-8 goes both ways without loss, a lone surrogate
// of a wide name included (as its three-byte form); the ANSI code page
// reads and spells as the system's ANSI routines do.
std::wstring WideOf(const std::string& text);
std::string NarrowOf(const std::wstring& text);
#endif

// Opens the file at path as the C library's fopen does, through the wide
// routine on Windows.
std::FILE* OpenFileStream(const std::string& path, const char* mode);

// Whether the names of a folder's entries differ by case alone: not on
// Windows, nor on Linux in a folder that folds case (ext4's or f2fs's
// casefold, FAT, exFAT).
enum class NameCase {
    Sensitive,
    Ignored,
};
NameCase NameCaseOfFolder(const std::string& folder);
// name as a folder that ignores case compares it: each letter in upper case.
std::string NameWithoutCase(const std::string& name);

// Makes standard input, output and error pass bytes unchanged. Windows
// opens them in text mode, which turns every "\n" into "\r\n" and would
// break a palette written to standard output or a picture read from
// standard input; elsewhere there is nothing to do.
void UseBinaryStandardStreams();

// Whether standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();
// Whether standard error is a terminal or a console; on Windows the NUL
// device, which is a character device too, is none.
bool StandardErrorIsTerminal();
// The columns of the terminal or console that standard error shows, or 0
// when it is none or does not tell.
unsigned StandardErrorColumns();

// The processors that this process may run on: its affinity where the
// system keeps one, at least 1.
unsigned UsableProcessorCount();

// What tells one file from another whatever path leads to it: the device
// (the volume on Windows) and the file's number on it. Two paths name the
// same file exactly when their identities are equal, through symbolic links,
// "." and ".." and hard links alike.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    FileIdentity identity;
    bool isFolder = false;
    bool isRegularFile = false;  // neither a folder nor a device or pipe
};

// The file or folder that path names, symbolic links followed. Returns 0
// with status filled in, or the system's error code when path names nothing
// that can be reached.
int GetFileStatus(const std::string& path, FileStatus& status);

// Entry attributes that a search selects by.
enum FileAttribute : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// What the folder read tells of an entry; some file systems tell nothing.
enum class EntryKind {
    Unknown,
    RegularFile,
    Folder,
    Other,  // a pipe, a device or a socket
};

// A folder whose entries are opened by name: while its descriptor is kept
// open, the system does not walk the folder's path again for each of them.
// The descriptors kept are DescriptorBudget's: one given back to make room
// for others is opened again by the folder's path when next lent.
class OpenFolder {
public:
    // handle: a descriptor of the folder, which this object takes over (kept
    // within the budget, or closed at once), or -1 where the system opens
    // files by path only.
    OpenFolder(std::string path, std::intptr_t handle);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    const std::string& Path() const { return path_; }

    // The folder's handle, kept open for as long as the lease lives; -1 when
    // the budget has none to spare, the folder can no longer be opened or
    // the system opens files by path only: the entry is opened by its path
    // then.
    class Lease {
    public:
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::intptr_t Handle() const { return handle_; }

    private:
        friend class OpenFolder;
        Lease(const OpenFolder* folder, std::intptr_t handle) : folder_(folder), handle_(handle) {}

        const OpenFolder* folder_;  // the folder whose handle is lent, or none
        std::intptr_t handle_;
    };
    // Safe to call from several threads at once.
    Lease Lend() const;

private:
    friend struct FolderCache;

    std::string path_;
    // The cache's, under its lock: the descriptor kept open or -1, the
    // leases that use it, and the neighbours in the order of use.
    mutable std::intptr_t handle_ = -1;
    mutable std::size_t lent_ = 0;
    mutable const OpenFolder* older_ = nullptr;
    mutable const OpenFolder* newer_ = nullptr;
};

// A file named within an open folder, with the kind that the folder read gave it.
struct FolderEntry {
    std::shared_ptr<const OpenFolder> folder;
    std::string name;
    EntryKind kind = EntryKind::Unknown;
};

struct SearchHandle;

// One entry of a folder search. The search ends with the record: a walk
// that stops early leaves no folder open.
struct TSearchRec {
    TSearchRec();
    ~TSearchRec();
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;

    // The entry's size in bytes, looked up when asked: a walk that reads
    // only the names costs the system nothing more than the folder read.
    std::int64_t Size() const;

    std::string Name;  // the entry's name within its folder
    int Attr = 0;
    EntryKind Kind = EntryKind::Unknown;

    int ExcludeAttr = 0;
    std::string Mask;
    std::unique_ptr<SearchHandle> Handle;
};

// Starts a search for pattern (a folder, a separator and a name mask such as
// "*.*"). Entries come in the file system's own order, "." and ".." among
// them, and an entry is passed over when it has one of the attributes
// hidden, system or folder that attr lacks. Returns 0 with the first entry
// in rec, or the system's error code when there is none.
int FindFirst(const std::string& pattern, int attr, TSearchRec& rec);
// The next entry by the same rule: 0, or an error code at the end.
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

#ifndef _WIN32
// The kind of an entry of the open folder from the type that the folder read
// gave it (a DT_ value); the entry itself is asked, by name, only where that
// type is DT_UNKNOWN. A link stays unknown: the file it leads to decides.
EntryKind KindOfFolderEntry(int folder, const char* name, unsigned char type);
#endif

// The entry that rec holds now, within its folder; the folder stays open for
// as long as the result or a copy of it is kept, after the search too.
FolderEntry CurrentEntry(const TSearchRec& rec);
