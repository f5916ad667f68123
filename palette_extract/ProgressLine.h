// The line that tells how far a long run has got: on standard error, once
// the run has gone on for a second, redrawn in place with the files read so
// far (of how many, once the walk knows), the rate and the time spent; while
// the folders are walked, before any file is read, the files found so far. It is
// drawn with carriage returns and spaces only, which every terminal and the
// Windows console take, and it is cleared before anything else reaches the
// terminal, so that messages and output read as they would without it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

// The line off the terminal at once, for a run that ends without its
// destructors: a reader of standard output that left ends it so. Safe in a
// signal handler; nothing when no line is drawn.
void ClearProgressLineBeforeExit();

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The line goes to err when shown is true, and never otherwise. out is
    // standard output; outIsTerminal says that it may reach the same
    // terminal, and then the line is cleared before any output too. On a
    // terminal of columns columns (0 when unknown) the line is cut to one
    // less, since one that wraps cannot be drawn again in place. The second
    // counts from here.
    ProgressLine(std::ostream& out, std::ostream& err, bool shown, bool outIsTerminal, std::size_t columns = 0,
                 Clock clock = &std::chrono::steady_clock::now);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // Cleared, at the end.
    ~ProgressLine();

    // The streams to write output and messages to instead of out and err.
    std::ostream& Output() { return outIsTerminal_ && shown_ ? output_ : out_; }
    std::ostream& Messages() { return shown_ ? messages_ : err_; }

    // Whether the line is ever drawn.
    bool Shown() const { return shown_; }
    // The walk of the folders has found found files so far: before any file
    // is read, the line tells that, when it is due.
    void FilesFound(std::size_t found)
    {
        found_ = found;
        if (shown_)
            DrawWhenDue();
    }
    // How many files the run reads, once the walk has found them all.
    void SetTotal(std::size_t total) { total_ = total; }
    // One more file read; the line is drawn when it is due. Cheap enough for
    // every file, and nothing at all when the line is never shown.
    void FileRead()
    {
        ++read_;
        if (shown_)
            DrawWhenDue();
    }
    // The line off the terminal, until it is next due.
    void Clear();

    // How long a run goes on before the line appears, and how often it is
    // redrawn after that.
    static constexpr std::chrono::milliseconds Delay{1000};
    static constexpr std::chrono::milliseconds Interval{200};

private:
    // Forwards to another stream's buffer, the line cleared first.
    class ClearingBuffer : public std::streambuf {
    public:
        ClearingBuffer(ProgressLine& line, std::streambuf* target) : line_(line), target_(target) {}
        // Whether the last byte written ended a line: only then may the
        // progress line be drawn, at the start of a line of its own.
        bool AtLineStart() const { return atLineStart_; }
        std::streambuf* Target() { return target_; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int sync() override;

    private:
        ProgressLine& line_;
        std::streambuf* target_;
        bool atLineStart_ = true;
    };

    void DrawWhenDue();
    std::string Text(std::chrono::steady_clock::duration spent) const;

    std::ostream& out_;
    std::ostream& err_;
    bool shown_;
    bool outIsTerminal_;
    std::size_t columns_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::optional<std::chrono::steady_clock::time_point> lastDrawn_;
    std::size_t read_ = 0;
    std::size_t found_ = 0;
    std::optional<std::size_t> total_;
    std::size_t drawnWidth_ = 0;  // the characters of the line on the terminal, 0 when none
    ClearingBuffer outputBuffer_;
    ClearingBuffer messagesBuffer_;
    std::ostream output_;
    std::ostream messages_;
#ifndef _WIN32
    bool clearsOnBrokenPipe_ = false;  // SIGPIPE clears the line before it ends the run
#endif
};
