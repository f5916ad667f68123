// Standard output for palette-extract, with every write checked: what a
// filter owes its pipeline, whether the output is a full disk, a closed
// descriptor or a reader that left.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// Gives standard input, output and error a descriptor each when the caller
// closed one, so that no file the program opens takes its number: writing to
// a closed standard output must fail, not land in an output file.
void KeepStandardStreamsTaken();

// A stream over descriptor 1. On Windows, text to a console is shown through
// the console's wide routine, so that the user reads the real names; to a
// pipe or a file the bytes, UTF-8, pass unchanged. The first failed write is kept and later
// output dropped; a reader that left (EPIPE, with SIGPIPE ignored, since
// otherwise the signal ends the program) ends the run at once, quietly, with
// status 1, as other filters do.
class StandardOutput {
public:
    StandardOutput();
    std::ostream& Stream() { return stream_; }
    // Flushes and closes descriptor 1; gives the error of the first write or
    // of the close that failed, or 0.
    int Close();

private:
    class Buffer : public std::streambuf {
    public:
        Buffer();
        int Error() const { return error_; }
        // Writes what the buffer holds. A character that the buffer's end
        // cuts waits for its rest to come, unless this is the last drain.
        bool Drain(bool last = false);

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        std::vector<char> space_;
        int error_ = 0;
    };

    Buffer buffer_;
    std::ostream stream_;
};

// On Windows, while standard error is a console, stream's text is shown
// there through the console's wide routine for as long as this object lives;
// otherwise, and elsewhere, stream is left as it is.
class ConsoleErrors {
public:
    explicit ConsoleErrors(std::ostream& stream);
    ~ConsoleErrors();
    ConsoleErrors(const ConsoleErrors&) = delete;
    ConsoleErrors& operator=(const ConsoleErrors&) = delete;

private:
    class Buffer;

    // Used on Windows alone.
    [[maybe_unused]] std::ostream& stream_;
    [[maybe_unused]] std::streambuf* previous_ = nullptr;
    std::unique_ptr<Buffer> buffer_;
};
