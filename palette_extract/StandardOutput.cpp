#include "StandardOutput.h"

#include "ExtractCommand.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

long WriteOut(const char* bytes, std::size_t size)
{
#ifdef _WIN32
    return ::_write(1, bytes, static_cast<unsigned>(size));
#else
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

bool StandardOutput::Buffer::Drain()
{
    const char* at = pbase();
    while (error_ == 0 && at < pptr()) {
        const long written = WriteOut(at, std::size_t(pptr() - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE)
            std::_Exit(ExitStatus::FileFailed);
        if (written <= 0)
            error_ = written < 0 ? errno : ENOSPC;
        else
            at += written;
    }
    setp(space_.data(), space_.data() + space_.size());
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
    buffer_.Drain();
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
