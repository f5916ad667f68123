#include "ProgressLine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The width of the line on the terminal, for ClearProgressLineBeforeExit.
volatile std::sig_atomic_t widthOnTerminal = 0;

#ifndef _WIN32
// A reader of standard output that left ends the run by SIGPIPE, which
// would leave the line for the shell's prompt to follow on the same row.
void ClearThenEnd(int signal)
{
    ClearProgressLineBeforeExit();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

}  // namespace

void ClearProgressLineBeforeExit()
{
#ifndef _WIN32
    const std::sig_atomic_t width = widthOnTerminal;
    if (width <= 0)
        return;
    char spaces[64];
    std::fill(std::begin(spaces), std::end(spaces), ' ');
    [[maybe_unused]] ssize_t written = ::write(2, "\r", 1);
    for (std::sig_atomic_t left = width; left > 0; left -= static_cast<std::sig_atomic_t>(sizeof spaces))
        written = ::write(2, spaces, std::min<std::size_t>(static_cast<std::size_t>(left), sizeof spaces));
    written = ::write(2, "\r", 1);
    widthOnTerminal = 0;
#endif
}

ProgressLine::ProgressLine(std::ostream& out, std::ostream& err, bool shown, bool outIsTerminal, std::size_t columns,
                           Clock clock)
    : out_(out), err_(err), shown_(shown), outIsTerminal_(outIsTerminal), columns_(columns), clock_(std::move(clock)),
      start_(clock_()), outputBuffer_(*this, out.rdbuf()), messagesBuffer_(*this, err.rdbuf()), output_(&outputBuffer_),
      messages_(&messagesBuffer_)
{
    // A message goes out as soon as it is written, as on the stream it stands for.
    output_.flags(out.flags());
    messages_.flags(err.flags());
#ifndef _WIN32
    // Only where the signal would end the run: a caller that ignores it has
    // the writes fail instead, which the program's output handles.
    struct sigaction previous {};
    if (shown_ && ::sigaction(SIGPIPE, nullptr, &previous) == 0 && (previous.sa_flags & SA_SIGINFO) == 0 &&
        previous.sa_handler == SIG_DFL) {
        struct sigaction clearing {};
        clearing.sa_handler = ClearThenEnd;
        sigemptyset(&clearing.sa_mask);
        clearsOnBrokenPipe_ = ::sigaction(SIGPIPE, &clearing, nullptr) == 0;
    }
#endif
}

ProgressLine::~ProgressLine()
{
    Clear();
    messages_.flush();
#ifndef _WIN32
    if (clearsOnBrokenPipe_)
        std::signal(SIGPIPE, SIG_DFL);
#endif
}

void ProgressLine::Clear()
{
    if (drawnWidth_ == 0)
        return;
    err_ << '\r' << std::string(drawnWidth_, ' ') << '\r';
    err_.flush();
    drawnWidth_ = 0;
    widthOnTerminal = 0;
}

void ProgressLine::DrawWhenDue()
{
    const auto now = clock_();
    if (now - start_ < Delay || (lastDrawn_ && now - *lastDrawn_ < Interval))
        return;
    // Halfway through a line of output or of a message, the line would
    // break it in two: it waits for the next file.
    if (!messagesBuffer_.AtLineStart() || (outIsTerminal_ && !outputBuffer_.AtLineStart()))
        return;
    if (outIsTerminal_)
        outputBuffer_.Target()->pubsync();
    std::string text = Text(now - start_);
    if (columns_ > 0 && text.size() >= columns_)
        text.resize(columns_ - 1);
    err_ << '\r' << text;
    if (text.size() < drawnWidth_)
        err_ << std::string(drawnWidth_ - text.size(), ' ');
    err_.flush();
    drawnWidth_ = std::max(drawnWidth_, text.size());
    widthOnTerminal = static_cast<std::sig_atomic_t>(drawnWidth_);
    lastDrawn_ = now;
}

std::string ProgressLine::Text(std::chrono::steady_clock::duration spent) const
{
    // Small figures keep a decimal, so that a slow start reads as slow, not as none.
    const auto figure = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", value < 10 ? 1 : 0, value);
        return std::string(text);
    };
    const double seconds = std::chrono::duration<double>(spent).count();
    std::string text = "palette-extract: ";
    if (read_ == 0 && !total_) {
        text.append("walking the folders, ").append(std::to_string(found_)).append(" files found, ");
        return text.append(figure(seconds)).append(" s");
    }
    text += std::to_string(read_);
    if (total_)
        text.append(" of ").append(std::to_string(*total_));
    text.append(" files, ").append(figure(static_cast<double>(read_) / seconds)).append(" files/s, ");
    return text.append(figure(seconds)).append(" s");
}

ProgressLine::ClearingBuffer::int_type ProgressLine::ClearingBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ProgressLine::ClearingBuffer::xsputn(const char* bytes, std::streamsize count)
{
    if (count <= 0)
        return 0;
    line_.Clear();
    atLineStart_ = bytes[count - 1] == '\n';
    return target_->sputn(bytes, count);
}

int ProgressLine::ClearingBuffer::sync()
{
    return target_->pubsync();
}
