// Runs a fuzz target's entry point over files, one call a file as libFuzzer
// makes it: each file named, and every file below each folder named, in name
// order. A crash, a sanitizer report or a broken invariant ends the process
// as it would end the fuzzer. So ctest replays the seed corpus and the
// regression files through every target in each test build, with any
// compiler, and the targets keep compiling where libFuzzer is not at hand.
//   fuzz-<target>-replay FILE_OR_FOLDER...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The files that a name stands for; none for a folder without files, which
// would otherwise pass without testing anything.
std::vector<fs::path> FilesOf(const fs::path& named)
{
    if (!fs::is_directory(named))
        return {named};
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(named))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    for (int k = 1; k < argc; ++k) {
        const std::vector<fs::path> files = FilesOf(argv[k]);
        if (files.empty()) {
            std::fprintf(stderr, "replay: no files in %s\n", argv[k]);
            return 1;
        }
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "replay: cannot read %s\n", file.string().c_str());
                return 1;
            }
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu files\n", replayed);
    return 0;
}
