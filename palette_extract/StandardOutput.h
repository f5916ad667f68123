// Standard output for palette-extract, with every write checked: what a
// filter owes its pipeline, whether the output is a full disk, a closed
// descriptor or a reader that left.
#pragma once

#include <ostream>
#include <streambuf>
#include <vector>

// Gives standard input, output and error a descriptor each when the caller
// closed one, so that no file the program opens takes its number: writing to
// a closed standard output must fail, not land in an output file.
void KeepStandardStreamsTaken();

// A stream over descriptor 1. The first failed write is kept and later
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
        bool Drain();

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
