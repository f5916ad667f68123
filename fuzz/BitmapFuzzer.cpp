// Hostile bytes as a .bmp file: the load that TPicture::LoadFromFile does,
// the colour-table read of the Load walk through the canvas handle, and the
// header-and-table read that never touches the pixels.
#include "BitmapReader.h"
#include "Graphics.h"
#include "HostileBytes.h"
#include "Limits.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

using HostileBytes::ReadExpectingOnlyReaderFailures;
using HostileBytes::Require;

namespace {

// A header that the reader accepts at up to 2^28 pixels costs a second of
// allocation and page faults in each process, a run of them stalls the
// fuzzer, and a mutation of a width field makes one nearly every time. So
// accepted pictures above this many pixels get the header-and-table read
// only; their decoding is covered by the tests (rows past the data, very wide
// rows) and by fuzzing at full size with FUZZ_ALL_SIZES=1 in the environment.
constexpr std::uint64_t PixelBudget = std::uint64_t{1} << 24;

bool WorthDecoding(const ByteSource& source)
{
    static const bool allSizes = std::getenv("FUZZ_ALL_SIZES") != nullptr;
    if (allSizes)
        return true;
    try {
        const DibHeader header = ReadBitmapFileInfo(source).dib.header;
        const std::uint64_t pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
        // Over the pixel cap is refused before anything is allocated: cheap.
        return pixels <= PixelBudget || pixels > Limits::MaxPixels;
    } catch (const Exception&) {
        return true;  // refused anyway, or an empty file
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemorySource source(std::span(data, size));

    bool loaded = false;
    std::vector<RGBQUAD> loadedTable;
    if (WorthDecoding(source)) {
        ReadExpectingOnlyReaderFailures([&] {
            TBitmap bitmap;
            bitmap.LoadFromSource(source);
            loaded = true;
            Require(std::uint64_t(bitmap.Width()) * std::uint64_t(bitmap.Height()) <= Limits::MaxPixels,
                    "picture within the pixel cap");
            // The walk's read: 256 entries asked for, at most the table given back.
            std::array<RGBQUAD, Limits::MaxColorTableEntries> table{};
            const unsigned copied = GetDIBColorTable(bitmap.Canvas().Handle(), 0, unsigned(table.size()), table.data());
            Require(copied == bitmap.ColorTable().size() && copied <= table.size(), "table read copies the table");
            loadedTable = bitmap.ColorTable();
        });
    }

    ReadExpectingOnlyReaderFailures([&] {
        const BitmapFileInfo info = ReadBitmapFileInfo(source);
        Require(info.dib.colorTable.size() <= Limits::MaxColorTableEntries, "table within its cap");
        // Whatever loads reports the same table from the header read alone.
        if (loaded)
            Require(info.dib.ReportedColorTable() == loadedTable, "header read agrees with the load");
    });
    return 0;
}
