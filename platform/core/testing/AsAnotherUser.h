// Root reads and writes every folder, so a test of what a user may not do
// proves nothing as root, and the suite runs as root in continuous
// integration. There such a test starts again as another user: a copy of its
// own test program, in a folder of that user's, runs that test alone.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The user and group that files of someone else belong to, and that a test
// acts as when it must be someone other than root: Debian's "nobody" and
// "nogroup", which own nothing.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

// As root, runs the current test again as OtherUser and reports its outcome
// here, giving true: the caller then returns. As anyone else, gives false and
// the caller runs the test itself. The build folder may be one that the other
// user cannot reach (a clone in /root), so the program is copied into a
// temporary folder of that user's, which is also its TMPDIR and its HOME.
inline bool RanAsAnotherUser()
{
    if (::geteuid() != 0)
        return false;
    namespace fs = std::filesystem;
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();

    std::random_device entropy;
    fs::path folder;
    do
        folder = fs::temp_directory_path() / ("palette-viewer-other-user-" + std::to_string(entropy()));
    while (!fs::create_directory(folder));
    const fs::path program = folder / "tests";
    const fs::path output = folder / "output";
    fs::copy_file("/proc/self/exe", program);
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
    // Owned by the other user alone, as a runtime folder must be.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(::chown(program.c_str(), OtherUser, OtherGroup), 0);
    EXPECT_EQ(::chown(folder.c_str(), OtherUser, OtherGroup), 0);

    // The environment is made before the fork: a process with other threads
    // (Qt's) may only call what is safe in a signal handler after it.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!variable.starts_with("TMPDIR=") && !variable.starts_with("HOME=") &&
            !variable.starts_with("XDG_RUNTIME_DIR="))
            environment.push_back(variable);
    }
    for (const char* name : {"TMPDIR=", "HOME=", "XDG_RUNTIME_DIR="})
        environment.push_back(name + folder.string());
    std::vector<char*> environmentPointers;
    environmentPointers.reserve(environment.size() + 1);
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(log, 0) << output;

    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(log, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0)
            ::_exit(126);
        if (::setgroups(0, nullptr) != 0 || ::setgid(OtherGroup) != 0 || ::setuid(OtherUser) != 0)
            ::_exit(126);
        char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        ::execve(program.c_str(), arguments, environmentPointers.data());
        ::_exit(127);
    }
    ::close(log);
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    std::ifstream in(output);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    EXPECT_TRUE(waited && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "as user " << OtherUser << ", the test ended with status " << status << ":\n"
        << text;
    // Exactly this test ran, and it did not skip.
    EXPECT_NE(text.find("[  PASSED  ] 1 test."), std::string::npos) << text;
    EXPECT_EQ(text.find("[  SKIPPED ]"), std::string::npos) << text;
    return true;
}
