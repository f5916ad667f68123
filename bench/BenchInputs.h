// The pictures that the benchmarks and bench/compare measure, written by our
// own byte builders into a folder, so that every tool reads the very same
// files and nothing large is kept in the repository.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace BenchInputs {

// Single files, by the names that the benchmark cases and the compare script use.
inline constexpr const char* EightBitSmall = "8bit-256x256.bmp";
inline constexpr const char* EightBitLarge = "8bit-4096x4096.bmp";
inline constexpr const char* FourBitSmall = "4bit-256x256.bmp";
inline constexpr const char* TwentyFourBitSmall = "24bit-256x256.bmp";
inline constexpr const char* TwentyFourBitLarge = "24bit-4096x4096.bmp";
inline constexpr const char* RunLengthSmall = "rle8-256x256.bmp";
inline constexpr const char* CoreHeaderSmall = "core-8bit-256x256.bmp";
// The largest picture the reader takes, 16384 by 16384 at 8 bits: 1 GiB decoded.
inline constexpr const char* EightBitLargest = "8bit-16384x16384.bmp";
inline constexpr int LargestSide = 16384;
// A header that asks for a million by a million pixels in a file of a few KB.
inline constexpr const char* AbsurdHeader = "absurd-1000000x1000000.bmp";
// Three bytes, refused at once: what any refusal costs, for comparison.
inline constexpr const char* TruncatedHeader = "truncated-3-bytes.bmp";
// Files that claim far more than they hold, and the largest honest icons; their
// peak memory is set against their size. The header and table of the largest
// bitmap with no pixels: 1,078 bytes.
inline constexpr const char* TruncatedLargest = "8bit-16384x16384-header-only.bmp";
// 62 bytes: an icon directory and a 32-bit DIB header of 16384 by 16384.
inline constexpr const char* LyingIcon = "icon-16384x16384-62-bytes.ico";
// About 1 MiB: a PNG-in-ICO of 16384 by 16384 whose data inflates to 166 MB of zeros.
inline constexpr const char* LyingPngIcon = "icon-png-16384x16384-1mib.ico";
// The largest icon images: 256 by 256, as a 32-bit DIB with its mask and as a PNG.
inline constexpr const char* LargestIcon = "icon-256x256-32bit.ico";
inline constexpr const char* LargestPngIcon = "icon-png-256x256.ico";

// A viewer folder: an executable path whose "genew" holds `entries` 256 by
// 256 8-bit bitmaps, each with its own 256-colour table.
inline std::filesystem::path WalkFolder(const std::filesystem::path& root, int entries)
{
    return root / ("walk-" + std::to_string(entries));
}
inline constexpr int SmallWalkEntries = 100;
inline constexpr int LargeWalkEntries = 1000;
// For the walk in a real window: the 1,000 pictures again under ten names
// each, so that a large folder costs no more disk than the small one.
inline constexpr int RealWindowWalkEntries = 10000;

// A folder of 256 by 256 8-bit bitmaps for the extraction comparison.
inline constexpr const char* ExtractionFolder = "extract-2000";
inline constexpr int ExtractionEntries = 2000;
// The same kind of files for the extraction against the floor, many enough
// that starting a process is lost in the time. Their pixels are a hole in the
// file, so the 1.3 GB that they hold take no room on the disk.
inline constexpr const char* FloorFolder = "extract-20000";
inline constexpr int FloorEntries = 20000;
// The same files again, through hard links, in a folder eight levels deeper.
inline std::filesystem::path DeepFloorFolder(const std::filesystem::path& root)
{
    return root / "l1" / "l2" / "l3" / "l4" / "l5" / "l6" / "l7" / "l8" / FloorFolder;
}

enum class MemoryInputs {
    Leave,  // the benchmark cases do not need the 256 MiB file
    Write,
};

// Writes every input below root, which must exist.
void WriteInputs(const std::filesystem::path& root, MemoryInputs memory);

// The files of a folder in the file system's own order.
std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& folder);

}  // namespace BenchInputs
