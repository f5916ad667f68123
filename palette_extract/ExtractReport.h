// palette-extract's reports: their text (--list lines and JSON objects,
// --compare groups and differences, the CRC-32 that names a table) and the
// writer that streams them to standard output or into a file.
#pragma once

#include "AtomicFile.h"
#include "PaletteInput.h"
#include "PictureColorTable.h"

#include <exception>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The CRC-32 of the entries as a palette file holds them, four bytes each,
// as eight lower-case hexadecimal digits.
std::string TableDigest(const std::vector<RGBQUAD>& table);

// text as the command prints it, so that a name cannot end a line or send
// the terminal an escape sequence: each byte of a control character (C0,
// DEL, and the two bytes of a UTF-8 C1) as \xHH, or \t, \n, \r. Every
// other byte stays as it is, unless nonUtf8 asks for each byte that is not
// part of UTF-8 as \xHH too, for a page that must be UTF-8.
enum class NonUtf8Bytes { Kept, Escaped };
std::string ShownText(std::string_view text);
void AppendShownText(std::string& out, std::string_view text, NonUtf8Bytes nonUtf8 = NonUtf8Bytes::Kept);
// A failure's text on one line, as the failure display gives it, but for a
// system error (the lack of memory among them) the system's own text alone:
// the window's "System Error.  Code: N." above it would make a line of its
// own that names no file.
std::string FailureText(const std::exception& error);
// That text shown as above.
std::string ShownFailure(const std::exception& error);

// bytes as a JSON string, quotes included, without loss: UTF-8 passes
// unchanged, control characters become \u00XX, and each byte that is not
// part of UTF-8 becomes the lone surrogate \uDC80 to \uDCFF that Python's
// "surrogateescape" turns back into that byte. Valid UTF-8 never holds a
// surrogate, so two different names never give the same string.
std::string JsonString(const std::string& bytes);

// One --list line for the file name, shown as ShownText gives it, its newline included.
std::string ListLine(const std::string& name, const PictureColorTable& picture);
// The same as a JSON object, and the object of a file that failed with message.
std::string ListObject(const std::string& name, const PictureColorTable& picture);
std::string ListFailureObject(const std::string& name, const std::string& message);
// The line and object of a file that Load does not read: a palette file, a
// PNG, GIF, PCX or TGA picture; kind, where the table came from, its entries.
std::string ListLine(const std::string& name, const PaletteInput& input);
std::string ListObject(const std::string& name, const PaletteInput& input);

// The entry's colour as #RRGGBB, or "none" past the end of a shorter table.
std::string ColourTextOrNone(const std::vector<RGBQUAD>& table, std::size_t index);

// --compare's group: files whose tables are identical, in the inputs' order.
struct TableGroup {
    std::vector<RGBQUAD> table;
    std::vector<std::string> names;
};

// The indexes at which two tables differ: all four bytes of an entry count,
// and an entry that only one of them has differs.
std::vector<std::size_t> DifferingEntries(const std::vector<RGBQUAD>& first, const std::vector<RGBQUAD>& second);

// --compare: how many different tables there are, then one line per group of
// files with identical tables (number counts from 1), then, for two groups,
// the count of differing entries and one line for each. Names are shown as
// ShownText gives them.
std::string GroupCountLine(std::size_t groups);
std::string GroupLine(std::size_t number, const std::vector<RGBQUAD>& table, const std::vector<std::string>& names);
std::string Differences(const std::vector<RGBQUAD>& first, const std::vector<RGBQUAD>& second);

// Where a report goes: standard output for "-", else a file. Lines go into
// the output stream as they come, unflushed: whoever writes a message on
// standard error flushes it first, so that both keep their order. Into a
// file they go in pieces of ReportPiece bytes, and the file replaces the old
// one only once it is whole.
class ReportWriter {
public:
    // failed is told of a file that cannot be written, once; the run goes on
    // without the file then, as the inputs' own messages are still worth having.
    ReportWriter(std::string destination, std::ostream& out, std::function<void(const std::exception&)> failed);

    const std::string& Destination() const { return destination_; }
    void Line(const std::string& line);
    // The rest into the file, and the file in place of the old one.
    void Finish();

private:
    bool ToFile() const { return destination_ != "-"; }
    void Send();

    std::string destination_;
    std::ostream& out_;
    std::function<void(const std::exception&)> failed_;
    std::string pending_;                   // what has not gone to the file yet
    std::optional<AtomicFileWriter> file_;  // opened with the first piece
    bool fileFailed_ = false;               // the file's failure was shown
};
