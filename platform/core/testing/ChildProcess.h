// Runs a piece of work in a process of its own, for what must not touch the
// caller: a getrusage peak of that work alone, a change of user, or a limit
// of the file size.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs body in a forked child and gives the text it returned, sent back over
// a pipe; nothing when the child did not end normally after sending it.
inline std::optional<std::string> RunInChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        const std::string result = body();
        const bool sent = ::write(channel[1], result.data(), result.size()) == ssize_t(result.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

// For a child: no file may grow past bytes, and a write past them fails with
// EFBIG instead of SIGXFSZ ending the process. False when the limit was refused.
inline bool LimitFileSize(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit {
        bytes, bytes
    };
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
