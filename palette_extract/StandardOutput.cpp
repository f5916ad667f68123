#include "StandardOutput.h"

#include "ExtractCommand.h"
#include "ProgressLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#ifdef _WIN32
#include "SysUtils.h"

#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The console that a standard stream shows, or null for a pipe, a file or a device.
HANDLE ConsoleOf(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// How much of bytes ends in whole characters: the one that the end cuts is
// held back, while it may yet be completed.
std::size_t WholeCharacters(const char* bytes, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;  // a continuation byte: its lead lies further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// bytes, UTF-8, as wide text on console; gives the bytes taken or -1.
long WriteConsoleText(HANDLE console, const char* bytes, std::size_t size)
{
    const std::wstring wide = WideOf(std::string(bytes, size));
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1u << 14));
        if (!WriteConsoleW(console, wide.data() + done, wanted, &written, nullptr) || written == 0) {
            errno = EIO;
            return -1;
        }
        done += written;
    }
    return static_cast<long>(size);
}
#endif

// Writes some of bytes to descriptor 1; gives how many, or -1 with errno.
// To a console only whole characters go, unless last.
long WriteOut(const char* bytes, std::size_t size, bool last)
{
#ifdef _WIN32
    static const HANDLE console = ConsoleOf(STD_OUTPUT_HANDLE);
    if (console != nullptr)
        return WriteConsoleText(console, bytes, last ? size : WholeCharacters(bytes, size));
    return ::_write(1, bytes, static_cast<unsigned>(size));
#else
    (void)last;
    return static_cast<long>(::write(1, bytes, size));
#endif
}

}  // namespace

// Standard input is given one open for writing, and the others one open for
// reading, so that any use of a stream the caller closed fails.
void KeepStandardStreamsTaken()
{
#ifndef _WIN32
    for (int stream = 0; stream <= 2; ++stream)
        if (::fcntl(stream, F_GETFD) < 0 && errno == EBADF) {
            const int taken = ::open("/dev/null", (stream == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
            if (taken >= 0 && taken != stream) {
                ::dup2(taken, stream);
                ::close(taken);
            }
        }
#endif
}

StandardOutput::Buffer::Buffer() : space_(64 << 10)
{
    setp(space_.data(), space_.data() + space_.size());
}

bool StandardOutput::Buffer::Drain(bool last)
{
    char* at = pbase();
    while (error_ == 0 && at < pptr()) {
        const long written = WriteOut(at, std::size_t(pptr() - at), last);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE) {
            ClearProgressLineBeforeExit();
            std::_Exit(ExitStatus::FileFailed);
        }
        // Nothing taken of the few bytes of a cut character: they wait.
        if (written == 0 && !last && pptr() - at < 4)
            break;
        if (written <= 0)
            error_ = written < 0 ? errno : ENOSPC;
        else
            at += written;
    }
    const std::size_t kept = error_ == 0 ? std::size_t(pptr() - at) : 0;
    std::memmove(space_.data(), at, kept);
    setp(space_.data(), space_.data() + space_.size());
    pbump(static_cast<int>(kept));
    return error_ == 0;
}

StandardOutput::Buffer::int_type StandardOutput::Buffer::overflow(int_type c)
{
    Drain();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

// The stream is told of no failure: the program goes on with its files, and
// the failure is reported once, at the end.
int StandardOutput::Buffer::sync()
{
    Drain();
    return 0;
}

StandardOutput::StandardOutput() : stream_(&buffer_) {}

int StandardOutput::Close()
{
    stream_.flush();
    buffer_.Drain(true);
    const int error = buffer_.Error();
#ifdef _WIN32
    const bool closed = ::_close(1) == 0;
#else
    const bool closed = ::close(1) == 0 || errno == EINTR;
#endif
    if (error != 0)
        return error;
    return closed || errno == EBADF ? 0 : errno;
}

#ifdef _WIN32
// Standard error's text on a console, shown at each flush (the stream is
// unit-buffered), a character that a write cuts held back for the next.
class ConsoleErrors::Buffer : public std::streambuf {
public:
    explicit Buffer(HANDLE console) : console_(console) {}
    ~Buffer() override { Show(pending_.size()); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<std::size_t>(count));
        return count;
    }
    int sync() override
    {
        Show(WholeCharacters(pending_.data(), pending_.size()));
        return 0;
    }

private:
    void Show(std::size_t size)
    {
        WriteConsoleText(console_, pending_.data(), size);
        pending_.erase(0, size);
    }

    HANDLE console_;
    std::string pending_;
};

ConsoleErrors::ConsoleErrors(std::ostream& stream) : stream_(stream)
{
    if (const HANDLE console = ConsoleOf(STD_ERROR_HANDLE)) {
        stream_.flush();
        buffer_ = std::make_unique<Buffer>(console);
        previous_ = stream_.rdbuf(buffer_.get());
    }
}

ConsoleErrors::~ConsoleErrors()
{
    if (buffer_) {
        stream_.flush();
        stream_.rdbuf(previous_);
    }
}
#else
// Elsewhere the terminal reads the UTF-8 bytes themselves.
class ConsoleErrors::Buffer : public std::streambuf {};

ConsoleErrors::ConsoleErrors(std::ostream& stream) : stream_(stream) {}

ConsoleErrors::~ConsoleErrors() = default;
#endif
