// Hostile bytes as an .ico file, through the load that TPicture::LoadFromFile
// does: the directory, the chosen entry, and its DIB or PNG image.
#include "Graphics.h"
#include "HostileBytes.h"
#include "Limits.h"

#include <cstdint>
#include <span>

using HostileBytes::ReadExpectingOnlyReaderFailures;
using HostileBytes::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemorySource source(std::span(data, size));
    ReadExpectingOnlyReaderFailures([&] {
        TIcon icon;
        icon.LoadFromSource(source);
        Require(!icon.Empty(), "an accepted icon has pixels");
        Require(std::uint64_t(icon.Width()) * std::uint64_t(icon.Height()) <= Limits::MaxPixels,
                "picture within the pixel cap");
    });
    return 0;
}
