// The fixture of the atomic-save tests, shared by the tests that hold on
// every system and those of one system alone.
#pragma once

#include "AtomicFile.h"

#include "Exceptions.h"
#include "TemporaryFolder.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace AtomicFileTests {

namespace fs = std::filesystem;
using TestNames::PrintTo;

class AtomicFileTest : public testing::Test {
protected:
    static std::vector<std::uint8_t> Contents(const fs::path& path) { return TemporaryFolder::Read(path); }
    void Put(const fs::path& path, const std::vector<std::uint8_t>& bytes)
    {
        folder_.Write(path.filename().string(), bytes);
    }
    // Every entry of the folder, to see that no temporary file stays.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryFolder folder_;
    const std::vector<std::uint8_t> bytes_ = {1, 2, 3, 4, 5};
};

struct FailureCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> prepare;  // returns the path to save to
    std::string reason;
    std::string doing = "Cannot create file";  // what the message says was being done
};

// Each system instantiates it with the failures and texts of its own.
class AtomicFileFailureTest : public AtomicFileTest, public testing::WithParamInterface<FailureCase> {};

}  // namespace AtomicFileTests
