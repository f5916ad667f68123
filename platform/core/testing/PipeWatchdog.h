// For tests that write to a named pipe which nobody reads: should the write
// block in its open, this opens the pipe for reading after a while, so that a
// hang becomes a failure the test reports instead of a test that never ends.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

inline void ReadPipeIfStillBlockedAfter(const std::filesystem::path& pipe, std::chrono::seconds wait)
{
    std::thread([pipe, wait] {
        std::this_thread::sleep_for(wait);
        // Gone with its test folder when nothing hung.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader < 0)
            return;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::close(reader);
    }).detach();
}
