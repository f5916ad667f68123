// A folder of its own for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // A fresh random name until one is new: create_directory reports a
        // folder that already exists, so no two tests ever share one.
        std::random_device entropy;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("palette-viewer-test-" + std::to_string(entropy()));
            if (std::filesystem::create_directory(path_))
                return;
        }
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // A test may have taken write permission away; give it back to clean up.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

    // Writes bytes to a file below the folder, making its folders first.
    std::filesystem::path Write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const
    {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    static std::vector<std::uint8_t> Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path path_;
};
